#include "FftSmallComplex.h"

#include <cstring>

namespace orvale::simd::fft
{
// Copied as bytes: no arithmetic, so NaN payloads and the sign of zero pass.
void fftSmallRealO0(const float* src, float* dst)
{
    std::memmove(dst, src, sizeof(float));
}

void fftSmallComplexO0(const float* src, float* dst)
{
    std::memmove(dst, src, 2 * sizeof(float));
}
} // namespace orvale::simd::fft
