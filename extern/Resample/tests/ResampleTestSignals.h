#pragma once

// Test signals and measurements shared by the resampler tests.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace resampletest
{

constexpr double pi = 3.14159265358979323846;

/** n samples of amplitude x sin(2 pi frequency k / rate). */
inline std::vector<float> sine(std::size_t n, double frequency, double rate, double amplitude = 1.0)
{
    std::vector<float> x(n);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * k / rate));
    return x;
}

/** n samples of uniform noise in [-0.5, 0.5), the same for the same seed. */
inline std::vector<float> noise(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = uniform(generator);
    return x;
}

/** Amplitude and delay of a resampled sine. Output k of y is taken to sit at
    input time k x inputPerOutput + delay (in input samples); the fit finds the
    delay and amplitude that explain outputs first .. first + count - 1 best,
    for an input sin(omega n). */
struct SineFit
{
    double amplitude;
    double delay; ///< input samples; positive: the output shows the input late
};

inline SineFit fitSine(const std::vector<float>& y, std::size_t first, std::size_t count,
                       double omega, double inputPerOutput)
{
    // Least squares for y_k = a sin(omega t_k) + b cos(omega t_k).
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t k = first; k < first + count; ++k)
    {
        const double t = omega * inputPerOutput * static_cast<double>(k);
        const double s = std::sin(t), c = std::cos(t);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[k] * s;
        yc += y[k] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    // a sin(wt) + b cos(wt) = A sin(w t + phi): the output shows input time t + phi / w.
    const double phase = std::atan2(b, a);
    return {std::hypot(a, b), -phase / omega};
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

/** Splits total samples into blocks following pattern cyclically. */
inline std::vector<int> blocksFor(std::size_t total, const std::vector<int>& pattern)
{
    std::vector<int> blocks;
    std::size_t done = 0;
    for (std::size_t i = 0; done < total; ++i)
    {
        const int size =
            static_cast<int>(std::min<std::size_t>(pattern[i % pattern.size()], total - done));
        blocks.push_back(size);
        done += static_cast<std::size_t>(size);
    }
    return blocks;
}

} // namespace resampletest
