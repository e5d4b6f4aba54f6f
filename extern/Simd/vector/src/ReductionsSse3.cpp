#include "DotFamilyKernel.h"
#include "DotIntegerKernel.h"
#include "EntryDeclarations.h"
#include "NormWideKernel.h"
#include "OpsSse3.h"
#include "ReductionEntries.h"

// The Sse3 build's reductions, searches, exponential, logarithm, phase, sine
// and cosine (ReductionMembers.inc): the shared entries instantiated with
// this build's operations.

namespace
{
namespace K = orvale::simd::kernels;
using E = K::Entries<orvale::simd::sse3::Ops128, orvale::simd::sse3::Ops, false>;
using F64 = orvale::simd::sse3::LanesF64;
using S16 = orvale::simd::sse3::LanesS16;
using S64 = orvale::simd::sse3::LanesS64;
} // namespace

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "ReductionMembers.inc"
