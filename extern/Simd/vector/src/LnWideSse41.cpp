#include "LnDoubleKernel.h"
#include "LnIntegerKernel.h"
#include "LnWideExports.h"
#include "OpsSse41.h"

// The SSE4.1 build's logarithm kernels beyond the float entries: the
// 128-bit code every build shares.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_LN(type, name, params, ...)                                                            \
    type name##Sse41 params                                                                        \
    {                                                                                              \
        __VA_ARGS__;                                                                               \
    }
#include "LnWideMembers.inc"
