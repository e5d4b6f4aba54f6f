#pragma once

/** The vector-operation table: every float vector operation of the project goes
    through one global table of function pointers, filled once with the best
    implementation the processor supports (the portable set, then a SIMD build
    on top of it). Callers never test the processor themselves.

    Binary operations take the destination first and compute dst = dst op src.
    Counts are 32-bit signed ints; packed arrays have the PackedSpectrum layout
    (see CorvfFFT.h): DC, Nyquist, then (re, im) of bins 1 .. N/2-1.

    @code
    const VectorOpTable& ops = vectorOps();   // fills the table on first use
    float mean;
    ops.vecMean (samples, &mean, numSamples);
    @endcode
*/

class CorvfFFT_If;

/** The implementation level installed in the table. */
enum VectorOpLevel : int
{
    vectorLevelNone = -1,    ///< not filled yet
    vectorLevelPortable = 0, ///< plain loops, no processor-specific instructions
    vectorLevelSse2 = 3,
    vectorLevelSse3 = 4,
    vectorLevelSse4 = 5, ///< SSE4.1 build, chosen by the SSE4.2 feature bit
    vectorLevelAvx = 6,
};

/** Status of the vector library, its FFT factories and the classic resampler. */
enum VectorLibStatus : int
{
    vectorLibOk = 0,
    vectorLibOutOfMemory = 1000001, ///< out of memory, or an object could not be initialised
    vectorLibInvalidArgument = 5000003,
};

/** The 38 slots, in this order. */
struct VectorOpTable
{
    float* (*vecAlloc)(int n);        ///< 0: n floats, aligned for the level; throws std::bad_alloc
    void (*vecFree)(float** p);       ///< 1: frees *p when set, then nulls it
    void (*vecZero)(float* x, int n); ///< 2
    /** 3: largest value, first index */
    void (*vecMaxWithIndex)(const float* x, float* max, int* index, int n);
    /** 4: smallest value, first index */
    void (*vecMinWithIndex)(const float* x, float* min, int* index, int n);
    void (*vecMean)(const float* x, float* out, int n);         ///< 5
    void (*vecStdDev)(const float* x, float* out, int n);       ///< 6: divisor n-1
    void (*vecRms)(const float* x, float* out, int n);          ///< 7
    void (*vecMaxInPlace)(float* dst, const float* src, int n); ///< 8: dst = max(dst, src)
    void (*vecAddInPlace)(float* dst, const float* src, int n); ///< 9
    void (*vecAddScalar)(float* x, float c, int n);             ///< 10
    void (*vecSubInPlace)(float* dst, const float* src, int n); ///< 11
    void (*vecMulInPlace)(float* dst, const float* src, int n); ///< 12
    void (*vecMulScalar)(float* x, float c, int n);             ///< 13
    void (*vecDivInPlace)(float* dst, const float* src, int n); ///< 14
    /** 15: dst += a*b */
    void (*vecMultiplyAccumulate)(float* dst, const float* a, const float* b, int n);
    void (*vecAbsInPlace)(float* x, int n);  ///< 16
    void (*vecExpInPlace)(float* x, int n);  ///< 17
    void (*vecSqrtInPlace)(float* x, int n); ///< 18
    /** 19: ln(x < floor ? replacement : x) */
    void (*vecLogFloored)(float* x, float floor, float replacement, int n);
    void (*vecDot)(const float* a, const float* b, float* out, int n); ///< 20
    /** 21: x < level becomes value */
    void (*vecReplaceBelow)(float* x, float level, float value, int n);
    /** 22: x > level becomes value */
    void (*vecReplaceAbove)(float* x, float level, float value, int n);
    void (*vecSplitToPacked)(float* packed, const float* re, const float* im, int n); ///< 23
    void (*vecPackedToSplit)(float* re, float* im, const float* packed, int n);       ///< 24
    void (*vecComplexAddInPlace)(float* dst, const float* src, int nComplex);         ///< 25
    void (*vecMulPackedSpectra)(float* dst, const float* src, int nBins);             ///< 26
    void (*vecNoOp)();                                                                ///< 27
    /** 28: phase per bin. At the SIMD levels the input must be writable memory:
        its Nyquist float is replaced for the duration of the call. */
    void (*vecPhase)(float* out, const float* packed, int nBins);
    /** 29: dst += a*b */
    void (*vecComplexMulAdd)(float* dst, const float* a, const float* b, int nBins);
    /** 30: magnitude per bin, out[0] = |DC|. out may be packed itself. At the SIMD
        levels the input must be writable memory (see vecPhase). */
    void (*vecMagnitude)(float* out, const float* packed, int nBins);
    void (*vecConjugate)(float* packed, int nFloats);                       ///< 31
    void (*vecWrapPhase)(float* out, const float* in, int n);               ///< 32: into (-pi, pi]
    void (*vecSinCos)(float* sinOut, float* cosOut, const float* x, int n); ///< 33
    int (*vecRealIndex)(int i);                                             ///< 34: 2i
    int (*vecImagIndex)(int i);                                             ///< 35: 2i + 1
    /** 36: creates the FFT object of the installed level; returns a VectorLibStatus. */
    int (*createFft)(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
    /** 37: destroys an FFT object of the installed level; returns a VectorLibStatus. */
    int (*destroyFft)(CorvfFFT_If** fft);
};

/** Fills the table (at most at maxLevel; any negative value means no cap).
    The first call fills it; later calls with -1, or with a cap at or above the
    current level, return at once; a lower cap refills it at that cap. Not
    thread-safe against concurrent users of the table: the project only ever
    passes -1, and the first call happens before any thread starts. */
void initVectorDispatch(int maxLevel);

/** The table, filled at the first call. This is the way to reach it: no path
    can see an empty slot. */
const VectorOpTable& vectorOps() noexcept;

/** The level currently installed (vectorLevelNone before the first fill). */
int currentVectorLevel() noexcept;

/** Stores the portable set in every slot but 34 and 35 and returns level 0. */
int installGenericVectorOps(VectorOpTable& table);
