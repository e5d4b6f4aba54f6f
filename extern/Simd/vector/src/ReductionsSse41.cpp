#include "EntryDeclarations.h"
#include "NormWideKernel.h"
#include "OpsSse41.h"
#include "ReductionEntries.h"

// The Sse41 build's reductions, searches, exponential, logarithm, phase, sine
// and cosine (ReductionMembers.inc): the shared entries instantiated with
// this build's operations.

using namespace orvale::simd::sse41;

namespace
{
namespace K = orvale::simd::kernels;
using E = K::Entries<Ops128, Ops, false>;
} // namespace

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "ReductionMembers.inc"
