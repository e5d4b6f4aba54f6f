#include "OpsSse41.h"
#include "ThresholdExports.h"
#include "ThresholdMembers.h"

// The SSE4.1 build's threshold family: the SSE2 code of every build, compiled
// for this one.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THRESHOLD(name, params, call)                                                          \
    void name##Sse41 params                                                                        \
    {                                                                                              \
        call;                                                                                      \
    }
#define ORV_THRESHOLD_SSE41(name, params, call) ORV_THRESHOLD(name, params, call)
#include "ThresholdMembers.inc"
