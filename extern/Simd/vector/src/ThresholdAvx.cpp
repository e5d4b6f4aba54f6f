#include "OpsAvx.h"
#include "ThresholdExports.h"
#include "ThresholdMembers.h"

// The AVX build's threshold family: the 128-bit code of the SSE4.1 build,
// VEX-encoded, without the three members this build does not have.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_THRESHOLD(name, params, call)                                                          \
    void name##Avx params                                                                          \
    {                                                                                              \
        call;                                                                                      \
    }
#define ORV_THRESHOLD_SSE41(name, params, call)
#include "ThresholdMembers.inc"
