#include "MagnitudeWideExports.h"
#include "MagnitudeWideKernel.h"
#include "MaxMinKernel.h"
#include "OpsSse3.h"

// The SSE3 build's absolute values, element-wise maximum and split, double
// and integer magnitudes under their own names: the kernel templates over
// this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

void absF32Sse3(const float* src, float* dst, int n)
{
    kernels::absoluteValues<LanesF32, kernels::AbsFloatRule>(src, dst, n);
}
void absF64Sse3(const double* src, double* dst, int n)
{
    kernels::absoluteValues<LanesF64, kernels::AbsFloatRule>(src, dst, n);
}
void absS16Sse3(const std::int16_t* src, std::int16_t* dst, int n)
{
    kernels::absoluteValues<LanesS16, kernels::AbsSaturatedRule>(src, dst, n);
}
void absS32Sse3(const std::int32_t* src, std::int32_t* dst, int n)
{
    kernels::absoluteValues<LanesS32, kernels::AbsSaturatedRule>(src, dst, n);
}
void maxInPlaceF32Sse3(const float* src, float* srcDst, int n)
{
    kernels::combineInPlace<Ops128, true>(src, srcDst, n);
}

#define ORV_MAGNITUDE_SSE3(name, params, call)                                                     \
    void name##Sse3 params                                                                         \
    {                                                                                              \
        call;                                                                                      \
    }
#include "MagnitudeSse3Members.inc"
