// The network's kernels in 8-float vectors; this file alone is compiled for AVX, and the network
// calls it only where the processor and the system support AVX. Nothing here may include Eigen
// or any other header whose inline code the baseline files also emit.

#include "PendrelFloatOpsAvx.h"
#include "PendrelNetworkKernels.h"
#include "PendrelNetworkKernelsImpl.h"

#include <immintrin.h>

namespace orvale
{

namespace
{

struct AvxOps : PendrelFloatOpsAvx
{
    // Six frames by two vectors: twelve accumulators; the weights come straight from memory as
    // operands of the multiplication, which AVX allows unaligned. Timed against four by three
    // and five, seven or eight by two or one on 256-frame blocks, it was the fastest.
    static constexpr int tileRows = 6;
    static constexpr int tileVectors = 2;
};

void inputProjectionAvx(const float* x, std::uint64_t numRows, int numInputs, const float* kernel,
                        const float* bias, float* out) noexcept
{
    networkkernels::inputProjectionKernel<AvxOps>(x, numRows, numInputs, kernel, bias, out);
}

void recurrentGatesAvx(const float* projection, const float* hidden, const float* recurrentKernel,
                       float* gates) noexcept
{
    networkkernels::recurrentGatesKernel<AvxOps>(projection, hidden, recurrentKernel, gates);
}

} // namespace

PendrelNetworkKernels pendrelNetworkKernelsAvx() noexcept
{
    return {inputProjectionAvx, recurrentGatesAvx};
}

} // namespace orvale
