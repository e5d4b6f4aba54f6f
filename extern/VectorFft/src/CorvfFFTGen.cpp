#include "CorvfFFTGen.h"

#include "RealFft.h"
#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace
{
// Sizes beyond this are outside what the transforms are made for; refusing
// them also keeps every size product below int overflow.
constexpr long long largestFftSize = 1LL << 29;

// Sizes up to this keep a table of bit-reversed pair indices (at most 128 KiB); larger
// ones, far beyond what the analysis uses, permute in place as before.
constexpr int largestIndexedFftSize = 1 << 16;

bool isPowerOfTwo(int n)
{
    return n > 0 && nextPowerOfTwo(n) == n;
}
} // namespace

CorvfFFTGen::CorvfFFTGen(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
    : CorvfFFT_If(fftSizeToUse, blockSizeToUse), windowType(windowTypeToUse)
{
}

CorvfFFTGen::~CorvfFFTGen()
{
    const VectorOpTable& ops = vectorOps();
    if (window != nullptr)
        ops.vecFree(&window);
    if (scratch != nullptr)
        freeAligned(scratch);
    freeAligned(workIndex);
    freeAligned(trigTable);
    freeAligned(bitReversed);
}

void* CorvfFFTGen::operator new(std::size_t bytes)
{
    return allocateAligned(bytes, 8);
}

void CorvfFFTGen::operator delete(void* block) noexcept
{
    freeAligned(block);
}

void CorvfFFTGen::init()
{
    const auto n = static_cast<std::size_t>(fftSize);
    window = vectorOps().vecAlloc(blockSize);
    const auto indexWords =
        static_cast<std::size_t>(std::sqrt(static_cast<float>(fftSize) * 0.5f)) + 2;
    workIndex = static_cast<int*>(allocateAligned(indexWords * sizeof(int), 8));
    workIndex[0] = 0;
    trigTable = static_cast<float*>(allocateAligned((n * 5 / 4 + 1) * sizeof(float), 8));
    scratch = static_cast<float*>(allocateAligned(n * sizeof(float), 8));
    if (fftSize <= largestIndexedFftSize)
    {
        bitReversed = static_cast<int*>(allocateAligned(n / 2 * sizeof(int), 8));
        fillBitReversedIndices(fftSize / 2, bitReversed);
    }
    generateWindow(windowType);
}

void CorvfFFTGen::forward(float* out, const float* in)
{
    if (out == nullptr || in == nullptr)
        throw std::invalid_argument("CorvfFFTGen::forward: null buffer");

    // Input and output apart: the transform reads the windowed pairs straight from the
    // input, instead of a copy, a windowing pass and the permutation's swaps. Every value
    // gets the very product the windowing pass would give it.
    const auto outBegin = reinterpret_cast<std::uintptr_t>(out);
    const auto outEnd = reinterpret_cast<std::uintptr_t>(out + fftSize);
    const auto inBegin = reinterpret_cast<std::uintptr_t>(in);
    const auto inEnd = reinterpret_cast<std::uintptr_t>(in + blockSize);
    if (bitReversed != nullptr && (outEnd <= inBegin || inEnd <= outBegin))
    {
        realFftForwardWindowed(fftSize, in, windowType == fftWindowRectangular ? nullptr : window,
                               blockSize, bitReversed, out, scratch, workIndex, trigTable);
        return;
    }

    const VectorOpTable& ops = vectorOps();
    if (out != in)
        std::memmove(out, in, static_cast<std::size_t>(blockSize) * sizeof(float));
    if (fftSize > blockSize)
        ops.vecZero(out + blockSize, fftSize - blockSize);
    if (windowType != fftWindowRectangular)
        ops.vecMulInPlace(out, window, blockSize);
    realFft(fftSize, 1, out, workIndex, trigTable);
}

void CorvfFFTGen::inverse(float* out, const float* packed)
{
    if (out == nullptr || packed == nullptr)
        throw std::invalid_argument("CorvfFFTGen::inverse: null buffer");

    std::memcpy(scratch, packed, static_cast<std::size_t>(fftSize) * sizeof(float));
    // The portable inverse yields fftSize/2 times the signal; doubling gives
    // the common scaling of all levels.
    realFft(fftSize, -1, scratch, workIndex, trigTable);
    std::memcpy(out, scratch, static_cast<std::size_t>(blockSize) * sizeof(float));
    vectorOps().vecMulScalar(out, 2.0f, blockSize);
}

bool validFftArguments(int blockSize, int zeroPadFactor, int windowType)
{
    if (!isPowerOfTwo(blockSize) || blockSize % 4 != 0 || !isPowerOfTwo(zeroPadFactor))
        return false;
    if (windowType < fftWindowRectangular || windowType > fftWindowCustom)
        return false;
    return static_cast<long long>(blockSize) * zeroPadFactor <= largestFftSize;
}

int createFftGen(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType)
{
    if (out == nullptr)
        return vectorLibInvalidArgument;
    *out = nullptr;

    if (!validFftArguments(blockSize, zeroPadFactor, windowType))
        return vectorLibInvalidArgument;
    const long long fftSize = static_cast<long long>(blockSize) * zeroPadFactor;

    // A throwing init() leaves a partly built object: delete runs its
    // destructor, which frees whatever was allocated so far.
    auto* fft = new CorvfFFTGen(static_cast<int>(fftSize), blockSize, windowType);
    try
    {
        fft->init();
    }
    catch (...)
    {
        delete fft;
        throw;
    }
    *out = fft;
    return vectorLibOk;
}

int destroyFftGen(CorvfFFT_If** fft)
{
    if (fft == nullptr)
        return vectorLibInvalidArgument;
    auto* own = dynamic_cast<CorvfFFTGen*>(*fft);
    if (own == nullptr)
        return vectorLibInvalidArgument;
    delete own;
    *fft = nullptr;
    return vectorLibOk;
}
