#include "EntryDeclarations.h"
#include "NormWideKernel.h"
#include "OpsAvx.h"
#include "ReductionEntries.h"

// The AVX build's reductions, searches, norms, dot products, exponential,
// logarithm, phase, sine and cosine: the rows of ReductionMembers.inc over
// this build's operations.

using namespace orvale::simd::avx;
namespace K = orvale::simd::kernels;
using E = K::Entries<Ops128, Ops, true>;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "ReductionMembers.inc"
