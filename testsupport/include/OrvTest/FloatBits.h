#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <xmmintrin.h>

/** Bit-level views of floats for tests that check exact results, special
    values and accuracy in units in the last place. */
namespace orvtest
{

/** The IEEE bit pattern of x. */
inline std::uint32_t bitsOf(float x)
{
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

/** The float with the bit pattern u. */
inline float fromBits(std::uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

/** The IEEE bit pattern of the double x. */
inline std::uint64_t bitsOf64(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

/** The double with the bit pattern u. */
inline double fromBits64(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

/** Distance of got from exact in units in the last place of the float nearest exact. */
inline double ulps(float got, double exact)
{
    const float nearest = static_cast<float>(exact);
    const float above = std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity());
    return std::fabs(got - exact) / (static_cast<double>(above) - std::fabs(nearest));
}

/** Runs f with MXCSR set to csr and returns MXCSR as f left it; the caller's
    MXCSR is put back afterwards. */
template <typename F>
unsigned withMxcsr(unsigned csr, F f)
{
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(csr);
    f();
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    return after;
}

} // namespace orvtest
