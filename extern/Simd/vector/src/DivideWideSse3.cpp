#include "DivideWideExports.h"
#include "DivideWideKernel.h"
#include "OpsSse3.h"
#include "ScaledDivideKernel.h"

// The SSE3 build's double, complex and scaled integer divisions: the kernel templates over
// this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_DIVIDE(name, params, call)                                                             \
    int name##Sse3 params                                                                          \
    {                                                                                              \
        return call ? 1 : 0;                                                                       \
    }
#include "DivideWideMembers.inc"
