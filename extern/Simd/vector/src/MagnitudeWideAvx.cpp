#include "EntryDeclarations.h"
#include "MagnitudeWideKernel.h"
#include "OpsAvx.h"

// The AVX build's scaled 16-bit magnitudes and their block steps: the SSE4.1
// build's code, VEX-encoded.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "MagnitudeWideMembers.inc"
