#include "MagnitudeWideExports.h"
#include "MagnitudeWideKernel.h"
#include "OpsAvx.h"

// The AVX build's scaled 16-bit magnitudes and their block steps: the SSE4.1
// build's code, VEX-encoded.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_MAGNITUDE16(name, params, call)                                                        \
    void name##Avx params                                                                          \
    {                                                                                              \
        call;                                                                                      \
    }
#include "MagnitudeInt16Members.inc"
