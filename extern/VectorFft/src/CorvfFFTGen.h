#pragma once

#include "VectorFft/CorvfFFT.h"

#include <cstddef>

/** The FFT object of the portable level, running the portable real FFT
    (RealFft.h) in place on the caller's output.

    Made by createFftGen and released by destroyFftGen; the object and all its
    buffers come from allocateAligned, so a failed allocation surfaces as
    std::bad_alloc. The twiddle and cosine tables are built by the first
    transform and reused by every later one.
*/
class CorvfFFTGen final : public CorvfFFT_If
{
public:
    CorvfFFTGen(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse);
    ~CorvfFFTGen() override;

    /** Copies, zero-pads and windows in into out, then transforms out in place;
        throws std::invalid_argument for a null buffer. */
    void forward(float* out, const float* in) override;

    /** Transforms a copy of packed and scales it to fftSize times the signal;
        throws std::invalid_argument for a null buffer. */
    void inverse(float* out, const float* packed) override;

    /** Nothing to plan for the portable transform; returns 0. */
    int createPlan() override { return 0; }
    void destroyPlan() override {}

    /** Allocates the window, the work areas and the scratch frame; fills the window. */
    void init() override;

    /** The object lives in memory from allocateAligned (alignment 8), and a
        delete through the interface releases it the same way. */
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

private:
    int* workIndex = nullptr;   ///< word 0 = 0 until the first transform builds the tables
    float* trigTable = nullptr; ///< twiddle then cosine table
    float* scratch = nullptr;   ///< fftSize floats of work for both directions
    /** Where each sample pair lands in bit-reversed order (fftSize/2 ints), so that an
        out-of-place forward can gather the windowed input in that order; null for very
        large sizes, which take the copy-then-permute path. */
    int* bitReversed = nullptr;
    int windowType;
};

/** The sizes and window types every level's createFft accepts: blockSize and
    zeroPadFactor positive powers of two, blockSize a multiple of 4, their
    product at most 2^29, the window type 0 to 7. */
bool validFftArguments(int blockSize, int zeroPadFactor, int windowType);
