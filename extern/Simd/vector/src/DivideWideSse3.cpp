#include "ConstDivideKernel.h"
#include "DivideKernel.h"
#include "DivideWideExports.h"
#include "DivideWideKernel.h"
#include "OpsSse3.h"
#include "ScaledDivideKernel.h"

// The SSE3 build's double, complex, scaled integer and by-constant divisions: the kernel templates
// over this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_DIVIDE(name, params, call)                                                             \
    int name##Sse3 params                                                                          \
    {                                                                                              \
        return call ? 1 : 0;                                                                       \
    }
#define ORV_DIVIDE_VOID(name, params, call)                                                        \
    void name##Sse3 params                                                                         \
    {                                                                                              \
        call;                                                                                      \
    }
#include "DivideWideMembers.inc"
