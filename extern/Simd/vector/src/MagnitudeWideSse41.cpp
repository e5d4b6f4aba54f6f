#include "EntryDeclarations.h"
#include "MagnitudeWideKernel.h"
#include "OpsSse41.h"

// The SSE4.1 build's absolute values and its split, double and integer
// magnitudes: the kernel templates over this build's 128-bit lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "MagnitudeWideMembers.inc"
