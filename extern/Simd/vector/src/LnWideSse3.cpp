#include "ExpKernel.h"
#include "LnDoubleKernel.h"
#include "LnIntegerKernel.h"
#include "LnWideExports.h"
#include "OpsSse3.h"

// The SSE3 build's exponential and logarithm kernels under their own names:
// the 128-bit code every build shares, over this build's SSE2 operations.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

void expF32Sse3(const float* src, float* dst, int n)
{
    if (n > 0)
        kernels::expFloat<Ops128>(src, dst, n);
}
int lnInPlaceF32Sse3(float* p, int n, void* scratch)
{
    int kept = 0;
    for (int i = 0; i < n; i += kernels::lnChunk)
    {
        const int count = n - i < kernels::lnChunk ? n - i : kernels::lnChunk;
        const int flag = kernels::lnFloatChunk<Ops128>(p + i, count, scratch);
        kept = kept != 0 ? kept : flag;
    }
    return kept;
}
void scaleFactorToF32Sse3(int k, float* out)
{
    *out = kernels::scaleFactorToFloat(k);
}
int lnScaledS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, const float* scale, void*)
{
    return kernels::lnScaledIntegers<Ops128, LanesF32, LanesS32>(src, dst, n, *scale);
}
int lnScaledInPlaceS32Sse3(std::int32_t* p, int n, const float* scale, void*)
{
    return kernels::lnScaledIntegers<Ops128, LanesF32, LanesS32>(p, p, n, *scale);
}
int lnScaledS32ToS16Sse3(const std::int32_t* src, std::int16_t* dst, int n, int k, void*)
{
    return kernels::lnScaledIntegers<Ops128, LanesF32, LanesS32>(src, dst, n,
                                                                 kernels::scaleFactorToFloat(k));
}
int lnScaledS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int k, void*)
{
    return kernels::lnScaledIntegers<Ops128, LanesF32, LanesS32>(src, dst, n,
                                                                 kernels::scaleFactorToFloat(k));
}
int lnScaledInPlaceS16Sse3(std::int16_t* p, int n, int k, void*)
{
    return kernels::lnScaledIntegers<Ops128, LanesF32, LanesS32>(p, p, n,
                                                                 kernels::scaleFactorToFloat(k));
}
int lnF64Sse3(const double* src, double* dst, int n)
{
    return kernels::lnDoubles<LanesF64, true>(src, dst, n);
}
int lnF64ToF32Sse3(const double* src, float* dst, int n)
{
    return kernels::lnDoubles<LanesF64, true>(src, dst, n);
}
