#include "DotComplexFloatKernel.h"
#include "DotFamilyKernel.h"
#include "DotIntegerKernel.h"
#include "EntryDeclarations.h"
#include "NormWideKernel.h"
#include "OpsSse3.h"
#include "ReductionEntries.h"

// The SSE3 build's reductions, searches, norms, dot products, exponential,
// logarithm, phase, sine and cosine: the rows of ReductionMembers.inc over
// this build's operations.

using namespace orvale::simd::sse3;
namespace K = orvale::simd::kernels;
using E = K::Entries<Ops128, Ops, false>;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "ReductionMembers.inc"
