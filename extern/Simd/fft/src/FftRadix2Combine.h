#pragma once

#include <cstdint>

/** Scalar radix-2 decimation-in-time stages over interleaved complex values,
    written once for every build.

    data holds total values as consecutive sub-transforms of subSize values,
    each the transform of its share of the input in bit-reversed order (as a
    decimation-in-time transform leaves them); the stages merge them into one
    transform of all total values in natural order. The stage into length L
    takes the twiddle e^(-2 pi i j / L) (conjugated in the inverse) from a
    table of (cos, -sin) pairs of e^(-2 pi i t / total), t < total/4, at the
    stride total / L; the second quarter of L takes it times -i. Each half
    block runs in slices of slice values (0: the whole half block), which
    changes the order of memory access only, not the results.
*/
namespace orvale::simd::fft
{
template <typename Build, bool inverse>
void radix2Combine(float* data, int64_t total, int64_t subSize, const float* table, int64_t slice)
{
    for (int64_t length = 2 * subSize; length <= total; length *= 2)
    {
        const int64_t half = length / 2;
        const int64_t stride = total / length;
        const int64_t step = slice > 0 ? slice : half;
        for (int64_t g = 0; g < total; g += length)
            for (int64_t j0 = 0; j0 < half; j0 += step)
                for (int64_t j = j0; j < j0 + step && j < half; ++j)
                {
                    const bool firstQuarter = 4 * j < length;
                    const float* w = table + 2 * (firstQuarter ? j : j - length / 4) * stride;
                    // w, or w times -i, for the forward; their conjugates inverse.
                    float wr = firstQuarter ? w[0] : w[1];
                    float wi = firstQuarter ? w[1] : 0.0f - w[0];
                    if (inverse)
                        wi = 0.0f - wi;
                    float* x = data + 2 * (g + j);
                    float* y = x + 2 * half;
                    const float tr = wr * y[0] - wi * y[1];
                    const float ti = wr * y[1] + wi * y[0];
                    const float xr = x[0], xi = x[1];
                    x[0] = xr + tr;
                    x[1] = xi + ti;
                    y[0] = xr - tr;
                    y[1] = xi - ti;
                }
    }
}
} // namespace orvale::simd::fft
