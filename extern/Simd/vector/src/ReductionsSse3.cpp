#include "BuildNames.h"
#include "DotFamilyKernel.h"
#include "DotIntegerKernel.h"
#include "KernelExports.h"
#include "NormWideKernel.h"
#include "OpsSse3.h"
#include "ReductionEntries.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>

// The Sse3 build's reductions, searches, exponential, logarithm and phase:
// the shared entries instantiated with this build's operations.

namespace
{
namespace K = orvale::simd::kernels;
using Narrow = orvale::simd::sse3::Ops128;
using E = K::Entries<Narrow, orvale::simd::sse3::Ops, false>;
using S16 = orvale::simd::sse3::LanesS16;
using S64 = orvale::simd::sse3::LanesS64;
} // namespace

#define ORV_THIS_BUILD ORV_PICK_SSE3
#define ORV_REDUCTION ORV_DEFINE_ENTRY
#include "ReductionMembers.inc"
#undef ORV_REDUCTION
#undef ORV_THIS_BUILD

void phaseC32Sse3(const float* src, float* dst, int n)
{
    orvale::simd::kernels::phaseInterleaved<orvale::simd::sse3::Ops128>(src, dst, n);
}
int lnF32Sse3(const float* src, float* dst, int n, void* scratch)
{
    return orvale::simd::kernels::lnFloatsOutOfPlace<orvale::simd::sse3::Ops128>(src, dst, n,
                                                                                 scratch);
}
void dotF32ToF64Sse3(const float* a, const float* b, int n, double* out)
{
    *out = orvale::simd::kernels::dotF32ToF64<orvale::simd::sse3::LanesF64>(a, b, n);
}
void dotF32C32ToC64Sse3(const float* a, const float* b, int n, double* out)
{
    orvale::simd::kernels::dotF32C32ToC64<orvale::simd::sse3::LanesF64>(a, b, n, out);
}
void dotC32ToC64Sse3(const float* a, const float* b, int n, double* out)
{
    orvale::simd::kernels::dotComplexInOrder<orvale::simd::sse3::LanesF64>(a, b, n, out);
}
void dotF64Sse3(const double* a, const double* b, int n, double* out)
{
    *out = orvale::simd::kernels::dotF64<orvale::simd::sse3::LanesF64>(a, b, n);
}
void dotF64C64Sse3(const double* a, const double* b, int n, double* out)
{
    orvale::simd::kernels::dotF64C64<orvale::simd::sse3::LanesF64>(a, b, n, out);
}
void dotC64Sse3(const double* a, const double* b, int n, double* out)
{
    orvale::simd::kernels::dotComplexInOrder<orvale::simd::sse3::LanesF64>(a, b, n, out);
}
void sumSquaresF64Sse3(const double* src, int n, double* out)
{
    *out = orvale::simd::kernels::normDouble<orvale::simd::sse3::LanesF64,
                                             orvale::simd::kernels::NormKind::sumSquares>(
        src, nullptr, n);
}
void infNormF64Sse3(const double* src, int n, double* out)
{
    *out = orvale::simd::kernels::normDouble<orvale::simd::sse3::LanesF64,
                                             orvale::simd::kernels::NormKind::inf>(src, nullptr, n);
}
void l1NormF64Sse3(const double* src, int n, double* out)
{
    *out = orvale::simd::kernels::normDouble<orvale::simd::sse3::LanesF64,
                                             orvale::simd::kernels::NormKind::l1>(src, nullptr, n);
}
void sumSquaresDiffF64Sse3(const double* a, const double* b, int n, double* out)
{
    *out = orvale::simd::kernels::normDouble<orvale::simd::sse3::LanesF64,
                                             orvale::simd::kernels::NormKind::sumSquares>(a, b, n);
}
void infNormDiffF64Sse3(const double* a, const double* b, int n, double* out)
{
    *out = orvale::simd::kernels::normDouble<orvale::simd::sse3::LanesF64,
                                             orvale::simd::kernels::NormKind::inf>(a, b, n);
}
void l1NormDiffF64Sse3(const double* a, const double* b, int n, double* out)
{
    *out = orvale::simd::kernels::normDouble<orvale::simd::sse3::LanesF64,
                                             orvale::simd::kernels::NormKind::l1>(a, b, n);
}
void infNormS16Sse3(const std::int16_t* src, int n, std::uint32_t* out)
{
    *out = K::infNormS16<S16>(src, n);
}
void l1NormS16Sse3(const std::int16_t* src, int n, std::uint32_t* out)
{
    *out = K::l1NormS16<S16, S64>(src, n);
}
void sumSquaresS16Sse3(const std::int16_t* src, int n, std::int64_t* out)
{
    *out = K::sumSquaresS16<S16, S64>(src, n);
}
void infNormDiffS16Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::uint64_t* out)
{
    *out = K::infNormDiffS16<S16>(a, b, n);
}
void l1NormDiffS16Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    *out = K::l1NormDiffS16<S16, S64>(a, b, n);
}
void sumSquaresDiffS16Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    *out = K::sumSquaresDiffS16(a, b, n);
}
void dotScaledS32Sse3(const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out,
                      const double* scale)
{
    K::dotScaledS32(a, b, n, scale, out);
}
void dotScaledS32CS32Sse3(const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out,
                          const double* scale)
{
    K::dotScaledS32CS32(a, b, n, scale, out);
}
void dotScaledCS32Sse3(const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out,
                       const double* scale)
{
    K::dotScaledCS32(a, b, n, scale, out);
}
void dotScaledS16S32Sse3(const std::int16_t* a, const std::int32_t* b, int n, std::int32_t* out,
                         const double* scale)
{
    K::dotScaledS16S32(a, b, n, scale, out);
}
void dotS16ToS64Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    *out = K::dotS16ToS64<S16, S64, true>(a, b, n);
}
void dotS16ToS64NoPeelSse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    *out = K::dotS16ToS64<S16, S64, false>(a, b, n);
}
void dotS16CS16ToCS64Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    K::dotS16CS16ToCS64<S16, S64>(a, b, n, out);
}
void dotCS16ToCS64Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    K::dotCS16ToCS64<S16, S64>(a, b, n, out);
}
