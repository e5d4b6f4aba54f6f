#pragma once

#include <cstdint>
#include <xmmintrin.h>

/** The double and complex division kernels of the SSE3 and SSE4.1 builds
    (DivideWideKernel.h tells the rules): dst[k] = b[k] / a[k] for n elements,
    n counting complex values (interleaved real, imaginary) for the C32 and
    C64 forms. They check nothing: n >= 1, valid pointers, dst either a, b or
    disjoint from both. Each returns nonzero when some divisor was zero
    (0 + 0i for the complex forms). Names: divF64Sse3, divC32Sse41, ...

    The scaled integer divisions (ScaledDivideKernel.h) take the scale
    factor s last: dst[i] = b[i] / a[i] * 2^-s, rounded to nearest and
    saturated.

    divRevConstF32Sse3 and divRevConstF32Sse41 (a, c, dst, n): dst[i] =
    *c / a[i] by the float division's rule (DivideKernel.h), which the
    three-operand float divisions of every build follow too; nonzero when
    some a[i] was +0 or -0. dst may be a.

    divBlock4C32Sse3 and divBlock4C32Sse41 are the complex-float division's
    step for four values in registers: divisors and dividends as two vectors
    of two interleaved complex values each; *re and *im receive the four
    quotients' real and imaginary parts in value order, and the bits of the
    values whose divisor is 0 + 0i are ORed into *zeroMask. */
extern "C"
{
#define ORV_DIVIDE(name, params, call)                                                             \
    int name##Sse3 params;                                                                         \
    int name##Sse41 params;
#define ORV_DIVIDE_VOID(name, params, call)                                                        \
    void name##Sse3 params;                                                                        \
    void name##Sse41 params;
#include "DivideWideMembers.inc"
#undef ORV_DIVIDE
#undef ORV_DIVIDE_VOID
}

/** A build's definition of one row of DivideWideMembers.inc, for the build's
    own translation unit (DivideWideSse3.cpp, DivideWideSse41.cpp). */
#define ORV_DIVIDE_DEFINE(build, name, params, call)                                               \
    int name##build params                                                                         \
    {                                                                                              \
        return call ? 1 : 0;                                                                       \
    }
#define ORV_DIVIDE_VOID_DEFINE(build, name, params, call)                                          \
    void name##build params                                                                        \
    {                                                                                              \
        call;                                                                                      \
    }
