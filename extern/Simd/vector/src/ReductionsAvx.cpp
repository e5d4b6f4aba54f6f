#include "EntryDeclarations.h"
#include "NormWideKernel.h"
#include "OpsAvx.h"
#include "ReductionEntries.h"

// The Avx build's reductions, searches, exponential, logarithm, phase, sine
// and cosine (ReductionMembers.inc): the shared entries instantiated with
// this build's operations.

using namespace orvale::simd::avx;

namespace
{
namespace K = orvale::simd::kernels;
using E = K::Entries<Ops128, Ops, true>;
} // namespace

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "ReductionMembers.inc"
