#pragma once

#include <cstdint>

/** The SSE4.1 build's absolute values of doubles and saturated integers and
    its split and double complex magnitudes (MagnitudeWideKernel.h tells the
    rules). They check nothing: n >= 1, valid pointers; the absolute values
    may work in place. Interleaved complex arrays hold (re, im) pairs. */
extern "C"
{
    void absDoublesSse41(const double* src, double* dst, int n);
    void absInt16SatSse41(const std::int16_t* src, std::int16_t* dst, int n);
    void absInt32SatSse41(const std::int32_t* src, std::int32_t* dst, int n);

    void magnitudeSplitFloatSse41(const float* re, const float* im, float* dst, int n);
    void magnitudeDoubleSse41(const double* src, double* dst, int n);
    void magnitudeSplitDoubleSse41(const double* re, const double* im, double* dst, int n);
}
