#include "LnDoubleKernel.h"
#include "LnIntegerKernel.h"
#include "LnWideExports.h"
#include "OpsAvx.h"

// The AVX build's logarithm kernels beyond the float entries: the
// 128-bit code every build shares, VEX-encoded.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_LN(type, name, params, ...)                                                            \
    type name##Avx params                                                                          \
    {                                                                                              \
        __VA_ARGS__;                                                                               \
    }
#include "LnWideMembers.inc"
