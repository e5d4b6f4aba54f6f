#include "DivideWideExports.h"
#include "DivideWideKernel.h"
#include "OpsSse41.h"
#include "ScaledDivideKernel.h"

// The SSE4.1 build's double, complex and scaled integer divisions: the SSE3 build's code compiled
// for this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_DIVIDE(name, params, call)                                                             \
    int name##Sse41 params                                                                         \
    {                                                                                              \
        return call ? 1 : 0;                                                                       \
    }
#include "DivideWideMembers.inc"
