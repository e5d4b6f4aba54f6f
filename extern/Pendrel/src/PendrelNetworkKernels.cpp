#include "PendrelNetworkKernels.h"
#include "PendrelFloatOpsSse2.h"
#include "PendrelNetworkKernelsImpl.h"

#include "VectorFft/CpuFeatures.h"
#include "VectorFft/VectorOps.h"

#include <emmintrin.h>

namespace orvale
{

namespace
{

struct Sse2Ops : PendrelFloatOpsSse2
{
    // Four frames by two vectors: eight accumulators, the two weight vectors and the broadcast
    // leave room in the sixteen registers for the product before it is added.
    static constexpr int tileRows = 4;
    static constexpr int tileVectors = 2;
};

void inputProjectionSse2(const float* x, std::uint64_t numRows, int numInputs, const float* kernel,
                         const float* bias, float* out) noexcept
{
    networkkernels::inputProjectionKernel<Sse2Ops>(x, numRows, numInputs, kernel, bias, out);
}

void recurrentGatesSse2(const float* projection, const float* hidden, const float* recurrentKernel,
                        float* gates) noexcept
{
    networkkernels::recurrentGatesKernel<Sse2Ops>(projection, hidden, recurrentKernel, gates);
}

} // namespace

PendrelNetworkKernels pendrelNetworkKernelsSse2() noexcept
{
    return {inputProjectionSse2, recurrentGatesSse2};
}

PendrelNetworkKernels choosePendrelNetworkKernels() noexcept
{
    // The table's level is the processor's best unless a caller capped it; reading it first
    // fills it, so the answer never depends on whether anyone else has asked yet.
    vectorOps();
    const bool avx = simdAvxUsable() == 1 && currentVectorLevel() >= vectorLevelAvx;
    return avx ? pendrelNetworkKernelsAvx() : pendrelNetworkKernelsSse2();
}

} // namespace orvale
