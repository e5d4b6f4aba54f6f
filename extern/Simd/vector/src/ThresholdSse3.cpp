#include "OpsSse3.h"
#include "ThresholdExports.h"
#include "ThresholdMembers.h"

// The SSE3 build's threshold family (ThresholdMembers.inc): the family
// templates over this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "ThresholdMembers.inc"
