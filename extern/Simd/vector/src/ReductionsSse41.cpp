#include "BuildNames.h"
#include "KernelExports.h"
#include "OpsSse41.h"
#include "ReductionEntries.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>

// The Sse41 build's reductions, searches, exponential, logarithm and phase:
// the shared entries instantiated with this build's operations.

namespace
{
namespace K = orvale::simd::kernels;
using Narrow = orvale::simd::sse41::Ops128;
using E = K::Entries<Narrow, orvale::simd::sse41::Ops, false>;
} // namespace

#define ORV_THIS_BUILD ORV_PICK_SSE41
#define ORV_REDUCTION ORV_DEFINE_ENTRY
#include "ReductionMembers.inc"
#undef ORV_REDUCTION
#undef ORV_THIS_BUILD

int lnFloatsSse41(const float* src, float* dst, int n, void* scratch)
{
    return orvale::simd::kernels::lnFloatsOutOfPlace<orvale::simd::sse41::Ops128>(src, dst, n,
                                                                                  scratch);
}
void clampToScalarInPlaceSse41(const float* threshold, float* srcDst, int n, int mode)
{
    orvale::simd::kernels::clampToScalar<orvale::simd::sse41::Ops128>(threshold, srcDst, srcDst, n,
                                                                      mode);
}
void clampToScalarSse41(const float* threshold, const float* src, float* dst, int n, int mode)
{
    orvale::simd::kernels::clampToScalar<orvale::simd::sse41::Ops128>(threshold, src, dst, n, mode);
}
