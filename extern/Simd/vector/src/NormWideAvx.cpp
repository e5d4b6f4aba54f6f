#include "KernelExports.h"
#include "NormWideKernel.h"
#include "OpsAvx.h"

// The AVX build's double and 16-bit norms: the SSE3 build's kernels
// compiled for this build.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_NORM(type, name, params, body)                                                         \
    type name##Avx params                                                                          \
    {                                                                                              \
        body;                                                                                      \
    }
#include "NormWideMembers.inc"
