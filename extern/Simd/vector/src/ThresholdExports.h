#pragma once

#include <cstdint>

/** The threshold family of every build (ThresholdKernel.h tells the rules).
    The members check nothing and return nothing: n is at least 1, pointers
    are valid, and src and dst are the same array or disjoint. The float
    levels and values are read once through their pointers; a complex value
    is one element {re, im}.

    The SSE4.1 and AVX builds' names are the list in ThresholdMembers.inc
    (simdReplaceBelowF32Sse41, simdClampCS16Avx, ...); the SSE3 build's are
    declared below. The SSE3 F32 and CF32 clamps take mode 1 alone as the
    upper side, the others any nonzero mode. */
extern "C"
{
#define ORV_THRESHOLD(name, params, call)                                                          \
    void name##Sse41 params;                                                                       \
    void name##Avx params;
#define ORV_THRESHOLD_SSE41(name, params, call) void name##Sse41 params;
#include "ThresholdMembers.inc"
#undef ORV_THRESHOLD
#undef ORV_THRESHOLD_SSE41

    void clampInPlaceF32Sse3(const float* level, float* srcDst, int n, int mode);
    void clampF32Sse3(const float* level, const float* src, float* dst, int n, int mode);
    void clampInPlaceF64Sse3(const double* level, double* srcDst, int n, int mode);
    void clampF64Sse3(const double* level, const double* src, double* dst, int n, int mode);
    void clampS16Sse3(int level, const std::int16_t* src, std::int16_t* dst, int n, int mode);
    void clampBelowInPlaceS32Sse3(std::int32_t* srcDst, int n, int level);
    void clampBelowS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level);
    void clampAboveInPlaceS32Sse3(std::int32_t* srcDst, int n, int level);
    void clampAboveS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level);

    void replaceBelowF32Sse3(const float* src, float* dst, int n, const float* level,
                             const float* value);
    void replaceAboveF32Sse3(const float* src, float* dst, int n, const float* level,
                             const float* value);
    void replaceBelowF64Sse3(const double* src, double* dst, int n, const double* level,
                             const double* value);
    void replaceAboveF64Sse3(const double* src, double* dst, int n, const double* level,
                             const double* value);
    void replaceBelowInPlaceF64Sse3(double* srcDst, int n, const double* level,
                                    const double* value);
    void replaceAboveInPlaceF64Sse3(double* srcDst, int n, const double* level,
                                    const double* value);
    void replaceBelowS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level,
                             int value);
    void replaceAboveS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level,
                             int value);

    void replaceOutsideInPlaceF32Sse3(float* srcDst, int n, const float* levelLow,
                                      const float* valueLow, const float* levelHigh,
                                      const float* valueHigh);
    void replaceOutsideF32Sse3(const float* src, float* dst, int n, const float* levelLow,
                               const float* valueLow, const float* levelHigh,
                               const float* valueHigh);
    void replaceOutsideInPlaceF64Sse3(double* srcDst, int n, const double* levelLow,
                                      const double* valueLow, const double* levelHigh,
                                      const double* valueHigh);
    void replaceOutsideF64Sse3(const double* src, double* dst, int n, const double* levelLow,
                               const double* valueLow, const double* levelHigh,
                               const double* valueHigh);
    void replaceOutsideInPlaceS16Sse3(std::int16_t* srcDst, int n, int levelLow, int valueLow,
                                      int levelHigh, int valueHigh);
    void replaceOutsideS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int levelLow,
                               int valueLow, int levelHigh, int valueHigh);
    void replaceOutsideInPlaceS32Sse3(std::int32_t* srcDst, int n, int levelLow, int valueLow,
                                      int levelHigh, int valueHigh);
    void replaceOutsideS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int levelLow,
                               int valueLow, int levelHigh, int valueHigh);

    void clampAbsAboveF32Sse3(const float* src, float* dst, int n, const float* level);
    void clampAbsBelowF32Sse3(const float* src, float* dst, int n, const float* level);
    void clampAbsAboveF64Sse3(const double* src, double* dst, int n, const double* level);
    void clampAbsBelowF64Sse3(const double* src, double* dst, int n, const double* level);
    void clampAbsAboveS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level);
    void clampAbsBelowS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level);
    void clampAbsAboveS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level);
    void clampAbsBelowS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level);

    void replaceMagnitudeBelowCS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level,
                                       const std::int16_t* value);
    void replaceMagnitudeAboveCS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level,
                                       const std::int16_t* value);
    void replaceMagnitudeBelowC32Sse3(const float* src, float* dst, int n, const float* level,
                                      const float* value);
    void replaceMagnitudeAboveC32Sse3(const float* src, float* dst, int n, const float* level,
                                      const float* value);
    void replaceMagnitudeBelowC64Sse3(const double* src, double* dst, int n, const double* level,
                                      const double* value);
    void replaceMagnitudeAboveC64Sse3(const double* src, double* dst, int n, const double* level,
                                      const double* value);
    void replaceMagnitudeBelowInPlaceC64Sse3(double* srcDst, int n, const double* level,
                                             const double* value);
    void replaceMagnitudeAboveInPlaceC64Sse3(double* srcDst, int n, const double* level,
                                             const double* value);
    void clampMagnitudeCS16Sse3(int level, const std::int16_t* src, std::int16_t* dst, int n,
                                int mode);
    void clampMagnitudeC64Sse3(const double* level, const double* src, double* dst, int n,
                               int mode);
    void clampMagnitudeC32Sse3(const float* level, const float* src, float* dst, int n, int mode);
    void clampMagnitudeInPlaceC32Sse3(const float* level, float* srcDst, int n, int mode);
}
