#include "OpsSse41.h"
#include "SumWideExports.h"
#include "SumWideKernel.h"

// The SSE4.1 build's sums, standard deviations and scaled conversions: the SSE3 build's code
// compiled for this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_SUM(type, name, params, ...)                                                           \
    type name##Sse41 params                                                                        \
    {                                                                                              \
        __VA_ARGS__;                                                                               \
    }
#include "SumWideMembers.inc"
