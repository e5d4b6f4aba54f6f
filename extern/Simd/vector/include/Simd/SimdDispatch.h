#pragma once

/** Build dispatch of four operations (complex add, complex subtract, complex
    magnitude, phase), and the entries only the dispatch tables lead to.

    Each operation has a table of six entries, one per build position, and a
    stub that calls the entry at position `simdBuildIndex` with its own
    arguments and returns that entry's status. Nothing writes the index, so
    the stubs run position 0, the SSE3 build:

    | position | add  | subtract | magnitude | phase   |
    |----------|------|----------|-----------|---------|
    | 0, 1     | Sse3 | Sse3     | Sse3      | Sse3    |
    | 2, 3     | Sse3 | Sse3Alt  | Sse3Alt   | Sse3Alt |
    | 4        | Sse3 | Sse3     | Sse41     | Sse41   |
    | 5        | Avx  | Avx      | Avx       | Avx     |

    The `Sse3Alt` entries are a second compilation of the SSE3 build's and
    give its results bit for bit.

    Entries (status as in SimdStatus.h; nothing written on an error):
    - simdAdd*, simdSub* (a, b, dst, n floats): dst[i] = a[i] + b[i], or
      b[i] - a[i] (the second operand minus the first); -8 for a null
      pointer, then -6 for n <= 0.
    - simdComplexAdd*, simdComplexSub* (a, b, dst, n complex values): the
      same over 2n floats; -6 for n <= 0 or n >= 2^30 first, then -8.
    - simdMagnitudeSse3Alt, simdPhaseSse3Alt (src, dst, n): as
      simdMagnitudeSse3 and simdPhaseSse3.

    @code
    simdMagnitudeDispatch (bins, magnitudes, binCount); // simdMagnitudeSse3
    @endcode
*/
extern "C"
{
    typedef int (*SimdComplexEntry)(const float* a, const float* b, float* dst, int n);
    typedef int (*SimdUnaryEntry)(const float* src, float* dst, int n);

    extern int simdBuildIndex;
    extern const SimdComplexEntry simdComplexAddDispatchTable[6];
    extern const SimdComplexEntry simdComplexSubDispatchTable[6];
    extern const SimdUnaryEntry simdMagnitudeDispatchTable[6];
    extern const SimdUnaryEntry simdPhaseDispatchTable[6];

    int simdComplexAddDispatch(const float* a, const float* b, float* dst, int n);
    int simdComplexSubDispatch(const float* a, const float* b, float* dst, int n);
    int simdMagnitudeDispatch(const float* src, float* dst, int n);
    int simdPhaseDispatch(const float* src, float* dst, int n);

    int simdAddSse3(const float* a, const float* b, float* dst, int n);
    int simdSubSse3(const float* a, const float* b, float* dst, int n);
    int simdSubSse3Alt(const float* a, const float* b, float* dst, int n);
    int simdAddAvx(const float* a, const float* b, float* dst, int n);
    int simdSubAvx(const float* a, const float* b, float* dst, int n);

    int simdComplexAddSse3(const float* a, const float* b, float* dst, int n);
    int simdComplexAddAvx(const float* a, const float* b, float* dst, int n);
    int simdComplexSubSse3(const float* a, const float* b, float* dst, int n);
    int simdComplexSubSse3Alt(const float* a, const float* b, float* dst, int n);
    int simdComplexSubAvx(const float* a, const float* b, float* dst, int n);

    int simdMagnitudeSse3Alt(const float* src, float* dst, int n);
    int simdPhaseSse3Alt(const float* src, float* dst, int n);
}
