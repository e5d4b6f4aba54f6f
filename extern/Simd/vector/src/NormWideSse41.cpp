#include "KernelExports.h"
#include "NormWideKernel.h"
#include "OpsSse41.h"

// The SSE4.1 build's double and 16-bit norms: the SSE3 build's kernels
// compiled for this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_NORM(type, name, params, body)                                                         \
    type name##Sse41 params                                                                        \
    {                                                                                              \
        body;                                                                                      \
    }
#include "NormWideMembers.inc"
