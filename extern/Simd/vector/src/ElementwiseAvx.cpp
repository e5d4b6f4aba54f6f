#include "ElementwiseEntries.h"
#include "EntryDeclarations.h"
#include "OpsAvx.h"

// The AVX build's element-wise family (ElementwiseMembers.inc): 8-lane loops
// peeled to 32-byte boundaries, except the replace-below kernel and the
// magnitude, which are the SSE builds' 128-bit code compiled for AVX (so the
// magnitudes of all three builds are bit-identical).

using namespace orvale::simd;

using B = entries::Build<avx::Ops, avx::Ops128, avx::Ops128Blend, true>;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "ElementwiseMembers.inc"
