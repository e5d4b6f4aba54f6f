#pragma once

#include <cstdint>

/** The double, complex and integer square roots of the SSE3 and SSE4.1
    builds (SqrtWideKernel.h and SqrtIntegerKernel.h tell the rules): dst[i]
    from src[i] for n elements, n counting complex values (interleaved real,
    imaginary) for the C32, C64 and CS16 forms. They check nothing: n >= 1
    (sqrtC64 writes nothing for n <= 0), valid pointers, src and dst the same
    array or disjoint. The int results are nonzero when an element was
    negative. The scaled kernels take the scale factor s last: results are
    multiplied by 2^-s before rounding. lookupU8: dst[i] = table[src[i]].
    Names: sqrtF64Sse3, sqrtScaledCS16DivSse41, ... */
extern "C"
{
#define ORV_SQRT(type, name, params, body)                                                         \
    type name##Sse3 params;                                                                        \
    type name##Sse41 params;
#include "SqrtWideMembers.inc"
#undef ORV_SQRT
}
