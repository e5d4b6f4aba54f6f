#include "OpsSse41.h"
#include "ThresholdExports.h"
#include "ThresholdMembers.h"

// The SSE4.1 build's threshold family (ThresholdMembers.inc): the SSE2 code
// of every build, compiled for this one.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "ThresholdMembers.inc"
