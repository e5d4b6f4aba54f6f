#pragma once

#include <cstdint>

/** The SSE3 and SSE4.1 builds' absolute values of floats, doubles and
    saturated integers, the SSE3 build's element-wise maximum under its own
    name, the SSE3, alternate SSE3 and SSE4.1 builds' split, double and
    integer complex magnitudes, and the AVX build's scaled 16-bit magnitudes
    and their block steps (MagnitudeWideKernel.h tells the rules). They check
    nothing: n >= 1, valid pointers; the absolute values may work in place.
    Interleaved complex arrays hold (re, im) pairs. */
extern "C"
{
    void absDoublesSse41(const double* src, double* dst, int n);
    void absInt16SatSse41(const std::int16_t* src, std::int16_t* dst, int n);
    void absInt32SatSse41(const std::int32_t* src, std::int32_t* dst, int n);

    void absF32Sse3(const float* src, float* dst, int n);
    void absF64Sse3(const double* src, double* dst, int n);
    void absS16Sse3(const std::int16_t* src, std::int16_t* dst, int n);
    void absS32Sse3(const std::int32_t* src, std::int32_t* dst, int n);
    /** srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i] (srcDst for NaN and
        for zeros of either sign), as simdMaxInPlaceSse3 computes it. */
    void maxInPlaceF32Sse3(const float* src, float* srcDst, int n);

    void magnitudeInt16ToFloatSse41(const std::int16_t* src, float* dst, int n);
    void magnitudeInt16ScaledSse41(const std::int16_t* src, std::int16_t* dst, int n,
                                   int scaleFactor);
    void magnitudeInt16ScaledAvx(const std::int16_t* src, std::int16_t* dst, int n,
                                 int scaleFactor);
    void magnitudeSplitInt16ScaledSse41(const std::int16_t* re, const std::int16_t* im,
                                        std::int16_t* dst, int n, int scaleFactor);
    void magnitudeSplitInt16ScaledAvx(const std::int16_t* re, const std::int16_t* im,
                                      std::int16_t* dst, int n, int scaleFactor);
    /** The scaled 16-bit kernels' step for count (1 to 4) values, which
        their body repeats and their leading and trailing values take; any
        scale factor. */
    void magnitudeInt16BlockSse41(const std::int16_t* src, std::int16_t* dst, int count,
                                  int scaleFactor);
    void magnitudeInt16BlockAvx(const std::int16_t* src, std::int16_t* dst, int count,
                                int scaleFactor);
    void magnitudeSplitInt16BlockSse41(const std::int16_t* re, const std::int16_t* im,
                                       std::int16_t* dst, int count, int scaleFactor);
    void magnitudeSplitInt16BlockAvx(const std::int16_t* re, const std::int16_t* im,
                                     std::int16_t* dst, int count, int scaleFactor);
    void magnitudeInt32ScaledSse41(const std::int32_t* src, std::int32_t* dst, int n,
                                   int scaleFactor);

    void magnitudeSplitFloatSse41(const float* re, const float* im, float* dst, int n);
    void magnitudeDoubleSse41(const double* src, double* dst, int n);
    void magnitudeSplitDoubleSse41(const double* re, const double* im, double* dst, int n);

    /** The SSE3 build's and the alternate SSE3 build's split, double and
        integer magnitudes (magnitudeSplitF32Sse3, magnitudeScaledCS32Sse3Alt,
        ...): the same templates as the SSE4.1 build's kernels above, over
        SSE2 alone, so all three give the same results bit for bit. */
#define ORV_MAGNITUDE_SSE3(name, params, call)                                                     \
    void name##Sse3 params;                                                                        \
    void name##Sse3Alt params;
#include "MagnitudeSse3Members.inc"
#undef ORV_MAGNITUDE_SSE3
}
