#include "OpsAvx.h"
#include "ThresholdExports.h"
#include "ThresholdMembers.h"

// The AVX build's threshold family (ThresholdMembers.inc): the 128-bit code
// of the SSE4.1 build, VEX-encoded, without the three members this build
// does not have.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "ThresholdMembers.inc"
