/*
 * Fills the window that CorvfFFTGen::forward() applies to each block, and works out powers of two
 * for transform sizes. The window code writes blockSize floats into a buffer that must already
 * exist: CorvfFFTGen::init() allocates it before calling generateWindow(). Zero fills go through
 * the vector-operation table, the other shapes through plain loops.
 */
#include "VectorFft/CorvfFFT.h"
#include "VectorFft/VectorOps.h"

#include <cmath>
#include <cstring>

namespace
{
// The windows are defined in single precision with these rounded constants,
// so every level produces the same window bits.
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

// 1 - (a - i) / a with a = (N-1)/2 over the first half, mirrored onto the
// second; squared when asked before the mirroring.
void fillTriangle(float* w, int n, bool squared)
{
    // For n = 4, a is 1.5 and the window is 0, 2/3, 2/3, 0. The mirrored pairs cover every element
    // only for even n, which createFftGen guarantees.
    const float a = static_cast<float>(n - 1) * 0.5f;
    for (int i = 0; i < n / 2; ++i)
    {
        float value = 1.0f - (a - static_cast<float>(i)) / a;
        if (squared)
            value *= value;
        w[i] = value;
        w[n - 1 - i] = value;
    }
}
} // namespace

void CorvfFFT_If::setCustomWindow(const float* values)
{
    // The values are copied, so the caller's array need not outlive the call.
    if (values == nullptr)
        vectorOps().vecZero(window, blockSize);
    else
        std::memcpy(window, values, static_cast<size_t>(blockSize) * sizeof(float));
}

void CorvfFFT_If::generateWindow(int type)
{
    const int n = blockSize;
    float* w = window;
    switch (type)
    {
    case fftWindowRectangular:
        for (int i = 0; i < n; ++i)
            w[i] = 1.0f;
        break;
    // Sine and Hann take i + 1 over n + 1, which puts their zeros just outside the block.
    case fftWindowSine:
        for (int i = 0; i < n; ++i)
            w[i] = std::sin(static_cast<float>(i + 1) * pi / static_cast<float>(n + 1));
        break;
    case fftWindowHann:
        for (int i = 0; i < n; ++i)
            w[i] =
                (1.0f - std::cos(static_cast<float>(i + 1) * twoPi / static_cast<float>(n + 1))) *
                0.5f;
        break;
    case fftWindowHamming:
        for (int i = 0; i < n; ++i)
            w[i] =
                0.54f - 0.46f * std::cos(static_cast<float>(i) * twoPi / static_cast<float>(n - 1));
        break;
    case fftWindowBlackman:
        for (int i = 0; i < n; ++i)
        {
            w[i] = 0.42f -
                   0.5f * std::cos(static_cast<float>(i) * twoPi / static_cast<float>(n - 1)) +
                   0.08f * std::cos(static_cast<float>(2 * i) * twoPi / static_cast<float>(n - 1));
        }
        break;
    case fftWindowTriangular:
        fillTriangle(w, n, false);
        break;
    case fftWindowSquaredTriangular:
        fillTriangle(w, n, true);
        break;
    case fftWindowCustom:
        vectorOps().vecZero(w, n);
        break;
    default:
        // The factories refuse other types before a window exists.
        break;
    }
}

int getFftOrder(int n)
{
    if (n < 1)
        return 0;
    int bits = 0;
    for (unsigned v = static_cast<unsigned>(n); v != 0; v >>= 1)
        ++bits;
    // bits is the bit length of n: 8 has 4 and gives 3; 5 has 3 and, lying above 4, also gives 3.
    return n == (1 << (bits - 1)) ? bits - 1 : bits;
}

int nextPowerOfTwo(int n)
{
    if (n <= 1)
        return 1;
    // Beyond 2^30 the doubling below would overflow int.
    if (n > (1 << 30))
        return 0;
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
