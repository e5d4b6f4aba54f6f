#pragma once

#include "VectorFft/CorvfFFT.h"

#include <Simd/SimdFft.h>

#include <cstddef>

/** The FFT objects of the processor levels 3 to 6, running a SIMD build of the
    real FFT on a windowed, zero-padded scratch frame.

    One implementation serves the four classes; a class differs only in the
    build it calls (CorvfFFTAVX: AVX, CorvfFFTSSE4: SSE4.1, CorvfFFTSSE3 and
    CorvfFFTSSE2: SSE3) and in its type, which destroyFft checks. forward()
    never changes its input and allocates nothing.

    The SIMD builds serve orders 0 to 29 (see Simd/SimdFft.h); for an order
    its build refuses, or when its set-up fails, the object runs the portable
    transform on the same scratch frame instead, so every size createFft
    accepts works at every level.
*/
class CorvfFFTSimd : public CorvfFFT_If
{
public:
    /** The four entries of one SIMD build. */
    struct Build
    {
        int (*querySizes)(int order, int flag, int hint, int* specBytes, int* initBytes,
                          int* workBytes);
        int (*init)(SimdFftSpec** spec, int order, int flag, int hint, void* specMem,
                    void* initBuf);
        int (*forward)(const float* src, float* dst, const SimdFftSpec* spec, void* work);
        int (*inverse)(const float* src, float* dst, const SimdFftSpec* spec, void* work);
    };

    ~CorvfFFTSimd() override;

    /** Copies in to the scratch frame, zero-pads and windows it, and transforms
        it into out (fftSize floats); throws std::invalid_argument for a null buffer. */
    void forward(float* out, const float* in) override;

    /** out (blockSize floats) receives fftSize times the signal of packed;
        throws std::invalid_argument for a null buffer. */
    void inverse(float* out, const float* packed) override;

    /** Sets up the build's transform for fftSize, or the portable one when the
        build does not serve that order; returns 0. */
    int createPlan() override;
    /** Releases what createPlan() set up. */
    void destroyPlan() override;
    /** Allocates the window and the scratch frame, fills the window, plans. */
    void init() override;

    /** True when transforms run on the SIMD build (false: the portable transform). */
    bool runsSimdBuild() const noexcept { return spec != nullptr; }

    /** Objects live in memory from allocateAligned (alignment 8). */
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

protected:
    CorvfFFTSimd(const Build& buildToUse, int fftSizeToUse, int blockSizeToUse,
                 int windowTypeToUse);

private:
    Build build;
    SimdFftSpec* spec = nullptr;     ///< inside specBuffer once planned
    void* workBuffer = nullptr;      ///< 32-byte aligned
    void* initBuffer = nullptr;      ///< the sine table of large orders, 32-byte aligned
    void* specBuffer = nullptr;      ///< 32-byte aligned
    float* scratch = nullptr;        ///< fftSize floats: the windowed, zero-padded frame
    CorvfFFT_If* portable = nullptr; ///< the transform of orders the build does not serve
    int windowType;
};

/** Level 6: the AVX build. */
class CorvfFFTAVX final : public CorvfFFTSimd
{
public:
    CorvfFFTAVX(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse);
};

/** Level 5: the SSE4.1 build. */
class CorvfFFTSSE4 final : public CorvfFFTSimd
{
public:
    CorvfFFTSSE4(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse);
};

/** Level 4: the SSE3 build. */
class CorvfFFTSSE3 final : public CorvfFFTSimd
{
public:
    CorvfFFTSSE3(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse);
};

/** Level 3: the SSE3 build (SSE2 code), a class of its own for destroyFft. */
class CorvfFFTSSE2 final : public CorvfFFTSimd
{
public:
    CorvfFFTSSE2(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse);
    ~CorvfFFTSSE2() override;
};

/** Factory pairs of the processor levels, with the contract of createFftGen and
    destroyFftGen; destroy refuses a null pointer or an object of another level. */
int createFftAvx(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
int destroyFftAvx(CorvfFFT_If** fft);
int createFftSse4(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
int destroyFftSse4(CorvfFFT_If** fft);
int createFftSse3(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
int destroyFftSse3(CorvfFFT_If** fft);
int createFftSse2(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
int destroyFftSse2(CorvfFFT_If** fft);
