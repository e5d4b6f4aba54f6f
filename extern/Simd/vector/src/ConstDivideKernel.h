#pragma once

#include "ElementAccess.h"
#include "ScaledDivideKernel.h"

#include <cstdint>
#include <cstring>

/** Integer division by a constant, for the SSE3 and SSE4.1 builds, which
    compile the same code; src and dst may be the same array.

    - 16-bit and unsigned 8-bit elements over a constant v with scale factor
      s: the multiplier k = 2^-s / v is formed once in single precision, and
      each result is the float product float(x) * k rounded to nearest and
      saturated. Since k is rounded, a quotient very near a tie rounds as
      that product does. Products are clamped to the destination's range
      before the conversion, which gives the saturated result and keeps
      products beyond the int32 range from the conversion's INT_MIN.
    - Complex 16-bit elements over a complex constant: the scaled complex
      division of ScaledDivideKernel.h with the same divisor for every value.
    - An unsigned 16-bit constant over each element: v / a[i] rounded to
      nearest (exactly, through a double division); a zero divisor gives
      65535 whatever v, and the flag.
    Scale factors: 16-bit -127..126, 8-bit -23..126, complex -15..1022; the
    constant of the scaled kernels must not be zero. Outside that the results
    are unspecified.
*/
namespace orvale::simd::kernels
{
namespace
{

/** 2^e in single precision for -126 <= e <= 127, built in the exponent field. */
inline float powerOfTwoFloat(int e)
{
    return bitCast<float>(static_cast<std::uint32_t>(127 + e) << 23);
}

template <typename L, typename T, int lowest, int highest>
void divideByConstant(const T* src, int v, T* dst, int n, int s)
{
    using Vec = typename L::Vec;
    const float k = powerOfTwoFloat(-s) / static_cast<float>(v);
    const Vec multiplier = L::set1(k);
    const Vec low = L::set1(static_cast<float>(lowest));
    const Vec high = L::set1(static_cast<float>(highest));
    for (int i = 0; i < n; i += 4)
    {
        const int count = n - i < 4 ? n - i : 4;
        float x[4] = {0, 0, 0, 0};
        for (int j = 0; j < count; ++j)
            x[j] = static_cast<float>(readAt(src + i + j));
        const Vec q = L::mul(L::four(x[0], x[1], x[2], x[3]), multiplier);
        int r[4];
        L::roundToInt32(L::min(L::max(q, low), high), r);
        for (int j = 0; j < count; ++j)
            writeAt(dst + i + j, static_cast<T>(r[j]));
    }
}

template <typename L>
void divideComplexByConstant(const std::int16_t* src, std::uint32_t v, std::int16_t* dst, int n,
                             int s)
{
    const std::int16_t divisor[2] = {static_cast<std::int16_t>(v & 0xFFFF),
                                     static_cast<std::int16_t>(v >> 16)};
    for (int i = 0; i < n; ++i)
        divideScaledComplexS16<L>(divisor, src + 2 * i, dst + 2 * i, 1, s);
}

template <typename L>
bool divideConstantByElements(const std::uint16_t* a, std::uint16_t v, std::uint16_t* dst, int n)
{
    bool zeroSeen = false;
    for (int i = 0; i < n; i += 2)
    {
        const bool pair = n - i >= 2;
        const std::uint16_t a0 = readAt(a + i);
        const std::uint16_t a1 = pair ? readAt(a + i + 1) : 1;
        int q[2];
        bool zero = false;
        divideScaledPair<L, ScaledTypes<std::uint16_t, std::uint16_t, std::uint16_t, 0, 65535>>(
            a0, a1, v, v, L::set1(1.0), q, zero);
        if (zero)
        {
            zeroSeen = true;
            q[0] = a0 == 0 ? 65535 : q[0];
            q[1] = a1 == 0 ? 65535 : q[1];
        }
        writeAt(dst + i, static_cast<std::uint16_t>(q[0]));
        if (pair)
            writeAt(dst + i + 1, static_cast<std::uint16_t>(q[1]));
    }
    return zeroSeen;
}

} // namespace
} // namespace orvale::simd::kernels
