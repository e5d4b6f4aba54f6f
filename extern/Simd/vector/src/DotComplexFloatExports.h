#pragma once

/** The SSE3 build's float-accumulating dot products under their own names
    (DotKernel.h and DotComplexFloatKernel.h tell the orders): dotF32Sse3 is
    the kernel of simdDotSse3; the complex forms take interleaved (re, im)
    arrays, n counting complex values, and write the real, then the
    imaginary part. They check nothing: n >= 1, valid pointers. */
extern "C"
{
    void dotF32Sse3(const float* a, const float* b, int n, float* out);
    void dotF32C32Sse3(const float* a, const float* b, int n, float* out);
    void dotC32Sse3(const float* a, const float* b, int n, float* out);
}
