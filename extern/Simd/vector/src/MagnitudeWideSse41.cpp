#include "KernelExports.h"
#include "MagnitudeWideExports.h"
#include "MagnitudeWideKernel.h"
#include "OpsSse41.h"

// The SSE4.1 build's absolute values of doubles and integers and its split,
// double and integer magnitudes: the kernel templates over this build's
// 128-bit lane sets. The AVX build shares only the scaled 16-bit magnitudes
// (MagnitudeInt16Members.inc).

using namespace orvale::simd;
using namespace orvale::simd::sse41;

void absFloatsSse41(const float* src, float* dst, int n)
{
    kernels::absoluteValues<LanesF32, kernels::AbsFloatRule>(src, dst, n);
}
void absDoublesSse41(const double* src, double* dst, int n)
{
    kernels::absoluteValues<LanesF64, kernels::AbsFloatRule>(src, dst, n);
}
void absInt16SatSse41(const std::int16_t* src, std::int16_t* dst, int n)
{
    kernels::absoluteValues<LanesS16, kernels::AbsSaturatedRule>(src, dst, n);
}
void absInt32SatSse41(const std::int32_t* src, std::int32_t* dst, int n)
{
    kernels::absoluteValues<LanesS32, kernels::AbsSaturatedRule>(src, dst, n);
}

void magnitudeSplitFloatSse41(const float* re, const float* im, float* dst, int n)
{
    kernels::magnitudesSplitFloat<LanesF32>(re, im, dst, n);
}
void magnitudeDoubleSse41(const double* src, double* dst, int n)
{
    kernels::magnitudesInterleavedDouble<LanesF64>(src, dst, n);
}
void magnitudeSplitDoubleSse41(const double* re, const double* im, double* dst, int n)
{
    kernels::magnitudesSplitDouble<LanesF64>(re, im, dst, n);
}

void magnitudeInt16ToFloatSse41(const std::int16_t* src, float* dst, int n)
{
    kernels::magnitudesInt16ToFloat<LanesF32>(src, dst, n);
}
void magnitudeInt32ScaledSse41(const std::int32_t* src, std::int32_t* dst, int n, int scaleFactor)
{
    kernels::magnitudesInt32Scaled<Ops128, LanesF64>(src, dst, n, scaleFactor);
}

#define ORV_MAGNITUDE16(name, params, call)                                                        \
    void name##Sse41 params                                                                        \
    {                                                                                              \
        call;                                                                                      \
    }
#include "MagnitudeInt16Members.inc"
