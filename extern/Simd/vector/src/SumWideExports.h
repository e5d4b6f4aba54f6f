#pragma once

#include <cstdint>

/** The sums, standard deviations and scaled conversions of the SSE3 and
    SSE4.1 builds (SumKernel.h and SumWideKernel.h tell the orders), and the
    AVX build's float sums. They check nothing: n >= 1 (n >= 2 for the
    standard deviations), valid pointers. Complex sums write the real sum,
    then the imaginary one. sumF32* returns the hint's sum rounded to float
    precision; meanF32Sse3 and stdDevF32Sse3 are the SSE3 first layers of
    the mean and standard deviation entries. Names: sumF64Sse3,
    stdDevScaledS16Sse41, sumFastF32Avx, ... */
extern "C"
{
#define ORV_SUM(type, name, params, ...)                                                           \
    type name##Sse3 params;                                                                        \
    type name##Sse41 params;
#include "SumWideMembers.inc"
#undef ORV_SUM

    float meanF32Sse3(const float* src, int n, int hint);
    void stdDevF32Sse3(const float* src, int n, float* out, int hint);

    double sumF32Avx(const float* src, int n, int hint);
    void sumFastF32Avx(const float* src, int n, double* out);
    void sumPreciseF32Avx(const float* src, int n, double* out);
}
