#pragma once

// Double-precision references for the FFT tests: a direct DFT and a plain
// recursive radix-2 FFT, both producing the PackedSpectrum layout.

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace fftreference
{
using Complex = std::complex<double>;

/** X(k) = sum x(t) e^(-2 pi i k t / n) for k = 0 .. n-1, by definition. */
inline std::vector<Complex> directDft(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<Complex> spectrum(n);
    for (size_t k = 0; k < n; ++k)
    {
        Complex sum = 0.0;
        for (size_t t = 0; t < n; ++t)
        {
            // Reduce k*t first so the angle stays small and exact.
            const double angle = -2.0 * M_PI * static_cast<double>((k * t) % n) / n;
            sum += x[t] * Complex(std::cos(angle), std::sin(angle));
        }
        spectrum[k] = sum;
    }
    return spectrum;
}

inline void recursiveFft(std::vector<Complex>& v)
{
    const size_t n = v.size();
    if (n == 1)
        return;
    std::vector<Complex> even(n / 2), odd(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
    {
        even[i] = v[2 * i];
        odd[i] = v[2 * i + 1];
    }
    recursiveFft(even);
    recursiveFft(odd);
    for (size_t k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * M_PI * static_cast<double>(k) / n;
        const Complex t = Complex(std::cos(angle), std::sin(angle)) * odd[k];
        v[k] = even[k] + t;
        v[k + n / 2] = even[k] - t;
    }
}

/** The same spectrum as directDft, in O(n log n); n a power of two. */
inline std::vector<Complex> fastDft(const std::vector<double>& x)
{
    std::vector<Complex> v(x.begin(), x.end());
    recursiveFft(v);
    return v;
}

/** DC, Nyquist, then (re, im) of bins 1 .. n/2-1. */
inline std::vector<double> pack(const std::vector<Complex>& spectrum)
{
    const size_t n = spectrum.size();
    std::vector<double> packed(n);
    packed[0] = spectrum[0].real();
    if (n == 1) // one point: the spectrum is the value itself
        return packed;
    packed[1] = spectrum[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = spectrum[k].real();
        packed[2 * k + 1] = spectrum[k].imag();
    }
    return packed;
}

/** ||got - want|| / ||want||, both as plain float sequences. */
template <typename A, typename B>
double relativeError(const A& got, const B& want)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < want.size(); ++i)
    {
        const double d = static_cast<double>(got[i]) - static_cast<double>(want[i]);
        error += d * d;
        energy += static_cast<double>(want[i]) * static_cast<double>(want[i]);
    }
    return std::sqrt(error / energy);
}

inline std::vector<float> randomSignal(int n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x)
        v = dist(engine);
    return x;
}
} // namespace fftreference
