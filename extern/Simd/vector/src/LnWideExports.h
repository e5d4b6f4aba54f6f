#pragma once

#include <cstdint>

/** The logarithm kernels beyond the float entries (LnKernel.h and
    LnIntegerKernel.h tell the rules). They check nothing: valid pointers,
    n >= 1 (lnFloatsChunk*: 1 to 256 with a 2 KiB, 16-byte aligned scratch).
    The integer forms return the flag word (0; 2 when the first zero or
    negative input was zero; 4 when it was negative). The SSE3 build's names
    follow its own scheme (lnScaledS32Sse3, ...); the AVX and SSE4.1 builds'
    are in LnWideMembers.inc (lnInt16ScaledSse41, scaleFactorToFloatAvx,
    ...). expF32Sse3 and lnInPlaceF32Sse3 are the SSE3 build's kernels of
    simdExpInPlaceSse3 and simdLnInPlaceSse3; lnInPlaceF32Sse3 takes a
    scratch of 64 bytes per 8 values, at least 2 KiB from 256 values on.
    The double logarithms (LnDoubleKernel.h) write doubles or floats and
    return the flag word; lnF64Sse3 and lnF64ToF32Sse3 keep a positive NaN's
    payload, lnDoubles* and lnDoublesToFloats* give the default NaN. */
extern "C"
{
#define ORV_LN(type, name, params, ...)                                                            \
    type name##Sse41 params;                                                                       \
    type name##Avx params;
#include "LnWideMembers.inc"
#undef ORV_LN

    void expF32Sse3(const float* src, float* dst, int n);
    int lnInPlaceF32Sse3(float* p, int n, void* scratch);
    void scaleFactorToF32Sse3(int k, float* out);
    int lnScaledS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, const float* scale,
                        void* scratch);
    int lnScaledInPlaceS32Sse3(std::int32_t* p, int n, const float* scale, void* scratch);
    int lnScaledS32ToS16Sse3(const std::int32_t* src, std::int16_t* dst, int n, int k,
                             void* scratch);
    int lnScaledS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int k, void* scratch);
    int lnScaledInPlaceS16Sse3(std::int16_t* p, int n, int k, void* scratch);
    int lnF64Sse3(const double* src, double* dst, int n);
    int lnF64ToF32Sse3(const double* src, float* dst, int n);
}
