#pragma once

#include <cstdint>

/** The double and 16-bit integer searches (SearchWideKernel.h tells the
    rule: the sequential scan's extremum and first index) and the float
    searches' kernels under their own names (SearchKernel.h). They check
    nothing, n >= 1 and valid pointers, but for the checked value searches
    (-8 for a null pointer, -6 for n <= 0, else 0).

    - max/minValueF32*: the float value search of every build;
    - max/minBlockF32Sse3, blockMax/MinSse41: the extremum of a 16-byte
      aligned chunk whose n is a positive multiple of 8;
    - findFirstEqualF32Sse3, findFloatBitsSse41: the index of the first
      float whose bit pattern equals *value, which must occur;

    - max/minValueF64*, max/minValueS16*: *out = the extremum, in every
      build (names maxValueF64Sse3, minValueS16Avx, ...);
    - max/minBlockS16Sse3, max/minInt16Sse41: the extremum of n elements,
      sign-extended (the callers pass 16-byte aligned chunks whose n is a
      multiple of 16; any n >= 1 works);
    - findFirstEqualS16Sse3, findInt16Sse41: the index of the first element
      equal to value, which must occur (no length bound);
    - max/minWithIndexF64Sse3, max/minDoubleWithIndexSse41: the extremum
      and the index of its first occurrence. */
extern "C"
{
#define ORV_SEARCH(name, params, body)                                                             \
    void name##Sse3 params;                                                                        \
    void name##Sse41 params;                                                                       \
    void name##Avx params;
#include "SearchWideMembers.inc"
#undef ORV_SEARCH

    int maxValueCheckedF32Sse3(const float* src, int n, float* out);
    int minValueCheckedF32Sse3(const float* src, int n, float* out);
    void maxBlockF32Sse3(const float* src, unsigned n, float* out);
    void minBlockF32Sse3(const float* src, unsigned n, float* out);
    int findFirstEqualF32Sse3(const float* src, const float* value);
    void blockMaxSse41(const float* src, int n, float* out);
    void blockMinSse41(const float* src, int n, float* out);
    int findFloatBitsSse41(const float* src, const float* value);

    int maxBlockS16Sse3(const std::int16_t* src, unsigned n);
    int minBlockS16Sse3(const std::int16_t* src, unsigned n);
    int findFirstEqualS16Sse3(const std::int16_t* src, std::int16_t value);
    void maxWithIndexF64Sse3(const double* src, unsigned n, double* out, int* index);
    void minWithIndexF64Sse3(const double* src, unsigned n, double* out, int* index);

    int maxInt16Sse41(const std::int16_t* src, int n);
    int minInt16Sse41(const std::int16_t* src, int n);
    int findInt16Sse41(const std::int16_t* src, std::int16_t value);
    void maxDoubleWithIndexSse41(const double* src, int n, double* out, int* outIndex);
    void minDoubleWithIndexSse41(const double* src, int n, double* out, int* outIndex);
}
