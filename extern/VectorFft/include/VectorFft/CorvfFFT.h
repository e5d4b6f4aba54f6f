#pragma once

/** Real FFT objects.

    A real FFT object turns one block of blockSize samples into the spectrum of
    a zero-padded, windowed frame of fftSize = blockSize * zeroPadFactor
    samples, and back. Objects are made and released through the
    vector-operation table, which builds the class of the installed processor
    level; callers only see CorvfFFT_If.

    PackedSpectrum, the spectrum of N real samples as N floats:
      float 0              X(0), the DC value (real)
      float 1              X(N/2), the Nyquist value (real)
      floats 2k, 2k+1      Re X(k), Im X(k) for k = 1 .. N/2-1
    with X(k) = sum over n of x(n) e^(-2 pi i k n / N). Neither direction is
    scaled: forward then inverse gives N times the signal.
    Example: {1, 2, 3, 4} gives {10, -2, -2, 2}.

    @code
    CorvfFFT_If* fft = nullptr;
    if (vectorOps().createFft (&fft, 4096, 1, fftWindowRectangular) == vectorLibOk)
    {
        fft->forward (spectrum, frame);   // spectrum: 4096 floats, packed
        vectorOps().destroyFft (&fft);
    }
    @endcode
*/

/** The window that forward() applies (N = blockSize, single precision). */
enum FftWindowType : int
{
    fftWindowRectangular = 0,       ///< 1.0; forward skips the multiplication
    fftWindowSine = 1,              ///< sin((i+1) pi / (N+1))
    fftWindowHann = 2,              ///< (1 - cos((i+1) 2pi / (N+1))) / 2
    fftWindowHamming = 3,           ///< 0.54 - 0.46 cos(i 2pi / (N-1))
    fftWindowBlackman = 4,          ///< 0.42 - 0.5 cos(i 2pi/(N-1)) + 0.08 cos(2i 2pi/(N-1))
    fftWindowTriangular = 5,        ///< 1 - (a - i)/a with a = (N-1)/2, mirrored
    fftWindowSquaredTriangular = 6, ///< type 5 squared
    fftWindowCustom = 7,            ///< zeros until setCustomWindow() installs one
};

/** The abstract real FFT. */
class CorvfFFT_If
{
public:
    /** out (fftSize floats) receives the PackedSpectrum of the windowed,
        zero-padded frame of blockSize floats in; out may be in or overlap it. */
    virtual void forward(float* out, const float* in) = 0;

    /** out (blockSize floats) receives fftSize times the first blockSize
        samples of the signal whose PackedSpectrum is packed; no window is
        undone and packed is not changed. */
    virtual void inverse(float* out, const float* packed) = 0;

    virtual int createPlan() = 0;
    virtual void destroyPlan() = 0;
    virtual void init() = 0;
    virtual ~CorvfFFT_If() = default;

    /** Copies blockSize floats into the window; null zeroes the window. */
    void setCustomWindow(const float* values);

    int getFftSize() const noexcept { return fftSize; }
    int getBlockSize() const noexcept { return blockSize; }
    const float* getWindow() const noexcept { return window; }

protected:
    CorvfFFT_If(int fftSizeToUse, int blockSizeToUse)
        : fftSize(fftSizeToUse), blockSize(blockSizeToUse)
    {
    }

    /** Fills the window for the given FftWindowType (0 to 7). */
    void generateWindow(int type);

    int fftSize;             ///< blockSize * zeroPadFactor, the transform length
    int blockSize;           ///< samples taken per frame; window length
    float* window = nullptr; ///< blockSize floats from vecAlloc
    int initError = 0;       ///< OR of createPlan() results during init()

    CorvfFFT_If(const CorvfFFT_If&) = delete;
    CorvfFFT_If& operator=(const CorvfFFT_If&) = delete;
};

/** ceil(log2(n)) for n >= 1; 0 for n < 1. */
int getFftOrder(int n);

/** The smallest power of two that is at least n: 1 for n <= 1, and 0 when
    n is above 2^30 (no int power of two is large enough). */
int nextPowerOfTwo(int n);

/** Factory pair of the portable level (CorvfFFTGen). createFftGen returns
    vectorLibInvalidArgument (and creates nothing) unless blockSize and
    zeroPadFactor are positive powers of two, blockSize is a multiple of 4,
    fftSize = blockSize * zeroPadFactor is at most 2^29 and the window type is
    0 to 7; out must not be null. It throws std::bad_alloc when memory runs out and
    then leaves nothing behind. destroyFftGen refuses (vectorLibInvalidArgument)
    a null pointer or an object of another level. */
int createFftGen(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
int destroyFftGen(CorvfFFT_If** fft);
