#include "AddSubKernel.h"
#include "KernelExports.h"
#include "MagnitudeKernel.h"
#include "OpsSse3.h"
#include "PhaseKernel.h"

#include <Simd/SimdDispatch.h>

// The alternate SSE3 build that positions 2 and 3 of the dispatch tables
// lead to: a second compilation of the SSE3 build's subtract, magnitude and
// phase (SSE2 only), computing exactly what the SSE3 entries compute.

using namespace orvale::simd;

namespace
{
void subKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubNarrow<sse3::Ops128, true>(a, b, dst, n);
}
} // namespace

int simdSubSse3Alt(const float* a, const float* b, float* dst, int n)
{
    return kernels::threeOperandEntry<&subKernel>(a, b, dst, n);
}
int simdComplexSubSse3Alt(const float* a, const float* b, float* dst, int n)
{
    return kernels::complexEntry<&simdSubSse3Alt>(a, b, dst, n);
}
int simdMagnitudeSse3Alt(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    kernels::magnitudeFloat<sse3::Ops128>(src, dst, n);
    return statusOk;
}
int simdPhaseSse3Alt(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    kernels::phaseInterleaved<sse3::Ops128>(src, dst, n);
    return statusOk;
}
void phaseSplitF32Sse3Alt(const float* re, const float* im, float* dst, long long n)
{
    kernels::phaseSplit<sse3::Ops128>(re, im, dst, n);
}
