#include "ArithmeticExports.h"
#include "BuildNames.h"
#include "KernelExports.h"
#include "OpsAvx.h"
#include "ReductionEntries.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>

// The Avx build's reductions, searches, exponential, logarithm and phase:
// the shared entries instantiated with this build's operations.

namespace
{
namespace K = orvale::simd::kernels;
using Narrow = orvale::simd::avx::Ops128;
using E = K::Entries<Narrow, orvale::simd::avx::Ops, true>;
} // namespace

#define ORV_THIS_BUILD ORV_PICK_AVX
#define ORV_REDUCTION ORV_DEFINE_ENTRY
#include "ReductionMembers.inc"
#undef ORV_REDUCTION
#undef ORV_THIS_BUILD

void maxIndexKernelAvx(const float* src, int n, float* outMax, int* outIndex)
{
    orvale::simd::kernels::searchLanes<orvale::simd::avx::Ops, true>(src, n, outMax, outIndex);
}
void minIndexKernelAvx(const float* src, int n, float* outMin, int* outIndex)
{
    orvale::simd::kernels::searchLanes<orvale::simd::avx::Ops, false>(src, n, outMin, outIndex);
}
