#include "AddSubKernel.h"
#include "KernelExports.h"
#include "MagnitudeKernel.h"
#include "MagnitudeWideExports.h"
#include "MagnitudeWideKernel.h"
#include "OpsSse3.h"
#include "PhaseKernel.h"

#include <Simd/SimdDispatch.h>

// The alternate SSE3 build that positions 2 and 3 of the dispatch tables
// lead to: a second compilation of the SSE3 build's subtract, magnitudes and
// phase, computing exactly what the SSE3 kernels compute.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

namespace
{
void subKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubNarrow<Ops128, true>(a, b, dst, n);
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

void magnitudeC32Sse3Alt(const float* src, float* dst, int n)
{
    kernels::magnitudeFloat<Ops128>(src, dst, n);
}
int simdMagnitudeSse3Alt(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    magnitudeC32Sse3Alt(src, dst, n);
    return statusOk;
}

void phaseC32Sse3Alt(const float* src, float* dst, int n)
{
    kernels::phaseInterleaved<Ops128>(src, dst, n);
}
int simdPhaseSse3Alt(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    phaseC32Sse3Alt(src, dst, n);
    return statusOk;
}
void phaseSplitF32Sse3Alt(const float* re, const float* im, float* dst, long long n)
{
    kernels::phaseSplit<Ops128>(re, im, dst, n);
}

#define ORV_MAGNITUDE_SSE3(name, params, call)                                                     \
    void name##Sse3Alt params                                                                      \
    {                                                                                              \
        call;                                                                                      \
    }
#include "MagnitudeSse3Members.inc"
