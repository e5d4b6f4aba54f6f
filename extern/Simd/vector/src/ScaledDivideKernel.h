#pragma once

#include "ElementAccess.h"

#include <cstdint>
#include <cstring>

/** Element-wise integer division with a power-of-two scale factor,
    dst[i] = b[i] / a[i] * 2^-s rounded to the nearest integer (ties to
    even, the processor's default rounding) and saturated to the
    destination type, for the SSE3 and SSE4.1 builds, which compile the same
    code. a are the divisors, b the dividends; dst may be either.

    Every element is one lane of a two-lane double division,
    q = (b * 2^-s) / a, clamped to the destination's range and rounded once.
    For 8- and 16-bit elements, and for the 32-bit dividends over 16-bit
    divisors, that is the correctly rounded scaled quotient: a quotient that
    is not a tie lies at least 2^-s / (2 |a|) from one, far beyond the
    double's rounding error, and a tie is exact. The 32-bit kernel rounds
    twice, as the double division of its scaled dividend does. The blocks
    thus use the division instruction rather than a reciprocal estimate:
    the estimate needs a different correction per element width and build,
    while the division gives every build the same exact results.

    A zero divisor gives 0 for a zero dividend and the destination's
    largest or smallest value for a positive or negative one (8-bit: 255
    for any nonzero dividend), wherever the element sits, and the flag.

    The complex 16-bit kernel: for the divisor c + id and the dividend
    x + iy, m = c^2 + d^2, re = x c + y d, im = y c - x d, all exact;
    R = 2^-s / m in double; the parts re R and im R, rounded and saturated
    to 16 bits. A divisor 0 + 0i gives 0 + 0i and the flag.

    Scale factors: 16-bit -127..16, 8-bit -23..8, the others -1023..1022;
    outside those 2^-s is not a double and the results are unspecified.
*/
namespace orvale::simd::kernels
{
namespace
{

/** 2^e for -1022 <= e <= 1023, built in the exponent field. */
inline double powerOfTwo(int e)
{
    return bitCast<double>(static_cast<std::uint64_t>(1023 + e) << 52);
}

/** The element types of one scaled division: divisor, dividend, result. */
template <typename Divisor, typename Dividend, typename Result, long long lowest, long long highest>
struct ScaledTypes
{
    using A = Divisor;
    using B = Dividend;
    using D = Result;
    static constexpr double low = static_cast<double>(lowest);
    static constexpr double high = static_cast<double>(highest);
};

using ScaledS16 = ScaledTypes<std::int16_t, std::int16_t, std::int16_t, -32768, 32767>;
using ScaledS32 =
    ScaledTypes<std::int32_t, std::int32_t, std::int32_t, -2147483648ll, 2147483647ll>;
using ScaledS32ByS16 = ScaledTypes<std::int16_t, std::int32_t, std::int16_t, -32768, 32767>;
using ScaledU8 = ScaledTypes<std::uint8_t, std::uint8_t, std::uint8_t, 0, 255>;

/** Two scaled quotients, clamped and rounded; the zero-divisor lanes take the
    dividend times 2^1000, which the clamp turns into 0 or the type's ends. */
template <typename L, typename Types>
void divideScaledPair(double a0, double a1, double b0, double b1, typename L::Vec scale, int* out,
                      bool& zeroSeen)
{
    using Vec = typename L::Vec;
    const Vec d = L::pair(a0, a1);
    const Vec x = L::mul(L::pair(b0, b1), scale);
    const Vec zero = L::equal(d, L::zero());
    Vec q = L::div(x, L::select(zero, L::set1(1.0), d));
    if (L::maskBits(zero) != 0)
    {
        zeroSeen = true;
        q = L::select(zero, L::mul(L::pair(b0, b1), L::set1(0x1p1000)), q);
    }
    L::roundToInt32(L::min(L::max(q, L::set1(Types::low)), L::set1(Types::high)), out);
}

template <typename L, typename Types>
bool divideScaled(const typename Types::A* a, const typename Types::B* b, typename Types::D* dst,
                  int n, int s)
{
    using D = typename Types::D;
    const typename L::Vec scale = L::set1(powerOfTwo(-s));
    bool zeroSeen = false;
    int i = 0;
    int q[2];
    for (; n - i >= 2; i += 2)
    {
        // Both elements are read before either is written: dst may be a or b.
        divideScaledPair<L, Types>(readAt(a + i), readAt(a + i + 1), readAt(b + i),
                                   readAt(b + i + 1), scale, q, zeroSeen);
        writeAt(dst + i, static_cast<D>(q[0]));
        writeAt(dst + i + 1, static_cast<D>(q[1]));
    }
    if (i < n)
    {
        divideScaledPair<L, Types>(readAt(a + i), 1.0, readAt(b + i), 0.0, scale, q, zeroSeen);
        writeAt(dst + i, static_cast<D>(q[0]));
    }
    return zeroSeen;
}

template <typename L>
bool divideScaledComplexS16(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n,
                            int s)
{
    const double scale = powerOfTwo(-s);
    bool zeroSeen = false;
    for (int i = 0; i < n; ++i)
    {
        const long long c = readAt(a + 2 * i), d = readAt(a + 2 * i + 1);
        const long long x = readAt(b + 2 * i), y = readAt(b + 2 * i + 1);
        const long long m = c * c + d * d;
        int q[2] = {0, 0};
        if (m == 0)
            zeroSeen = true;
        else
        {
            const double r = scale / static_cast<double>(m);
            const typename L::Vec parts = L::mul(
                L::pair(static_cast<double>(x * c + y * d), static_cast<double>(y * c - x * d)),
                L::set1(r));
            L::roundToInt32(L::min(L::max(parts, L::set1(-32768.0)), L::set1(32767.0)), q);
        }
        writeAt(dst + 2 * i, static_cast<std::int16_t>(q[0]));
        writeAt(dst + 2 * i + 1, static_cast<std::int16_t>(q[1]));
    }
    return zeroSeen;
}

} // namespace
} // namespace orvale::simd::kernels
