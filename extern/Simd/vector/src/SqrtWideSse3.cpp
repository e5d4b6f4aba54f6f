#include "OpsSse3.h"
#include "SqrtIntegerKernel.h"
#include "SqrtWideExports.h"
#include "SqrtWideKernel.h"

// The SSE3 build's double, complex and integer square roots: the kernel templates over this build's
// SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_SQRT(type, name, params, body)                                                         \
    type name##Sse3 params                                                                         \
    {                                                                                              \
        body;                                                                                      \
    }
#include "SqrtWideMembers.inc"
