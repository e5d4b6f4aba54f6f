#pragma once

#include "ExpKernel.h" // bitCast
#include "FpException.h"

#include <Simd/SimdStatus.h>

#include <cstdint>

/** The accurate one-element sine and cosine that the vector kernels fall
    back on, in scalar double precision; every build compiles its own copy
    (internal linkage) with its own instruction set.

    Arguments of 2^17 and more are first reduced by pi/2 with the bits of
    2/pi (reduceHalfPi); the reduced argument is then split once more by
    pi/32, and the table of sin and cos at j pi/32 with short polynomials
    for the rest gives each result in double-double precision, rounded once
    to float: the float nearest the exact value except for arguments whose
    exact result lies extremely close to a halfway point.

    Special values: +-infinity gives the NaN 0xFFC00000 for both, status 19
    (warnInfiniteArgument) and the invalid-operation flag; a NaN gives the
    quieted NaN; +-0 gives sine x, cosine 1.

    The SSE builds export the reduction (reduceHalfPiSse3, ...) and the one
    element forms (sinCosScalarSse3, ...) that their vector kernels call; the
    AVX build's scalar form (sinCosScalarAvx) holds the reduction inline.
*/
namespace orvale::simd::kernels
{
namespace
{

#include "SinCosTables.inc"

constexpr double sinCosShifter = 6755399441055744.0; // 1.5 * 2^52
constexpr double thirtyTwoOverPi = 10.185916357881302;
constexpr double piOver32A = 0.098174770420882851; // 33 bits: k * A loses at most its last bit
constexpr double piOver32B = 3.7981878164399787e-12;
constexpr double piOver32C = 1.2639164054974691e-22;
constexpr double halfPiHigh = 1.5707963267948966;
constexpr double halfPiLow = 6.123233995736766e-17;

/** 64 fraction bits of 2/pi from bit `first` (counted from 1 after the point). */
inline std::uint64_t twoOverPiBits(int first)
{
    const int word = (first - 1) / 32;
    const int shift = (first - 1) % 32;
    auto w = [&](int i) -> unsigned __int128 { return i < 12 ? twoOverPiWords[i] : 0u; };
    unsigned __int128 v = (w(word) << 64) | (w(word + 1) << 32) | w(word + 2);
    v = (v << shift) & ((static_cast<unsigned __int128>(1) << 96) - 1);
    return static_cast<std::uint64_t>(v >> 32);
}

/** a * b exactly as hi + lo (Dekker's product; no fused multiply-add). */
inline void exactProduct(double a, double b, double& hi, double& lo)
{
    auto split = [](double x, double& h, double& l)
    {
        const double c = 134217729.0 * x; // 2^27 + 1
        h = c - (c - x);
        l = x - h;
    };
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    hi = a * b;
    lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

/** For |x| >= 2^17 (a float widened): x = q pi/2 + (hi + lo) (mod 2 pi), |hi| <= pi/4.

    Works on the exact float x = M 2^E: M times 192 bits of 2/pi from the
    first bit that can reach the quadrant gives x 2/pi mod 4 with at least
    190 fraction bits, so the reduced argument is good to double-double
    precision even for the floats closest to a multiple of pi/2. */
inline int reduceHalfPi(double x, double& hi, double& lo)
{
    const std::uint32_t bits = bitCast<std::uint32_t>(static_cast<float>(x));
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint64_t m = (bits & 0x7FFFFF) | 0x800000;
    const int e = field - 150; // |x| = m 2^e
    const int first = e - 1 > 1 ? e - 1 : 1;
    const std::uint64_t w2 = twoOverPiBits(first);
    const std::uint64_t w1 = twoOverPiBits(first + 64);
    const std::uint64_t w0 = twoOverPiBits(first + 128);

    std::uint64_t limb[5];
    unsigned __int128 t = static_cast<unsigned __int128>(m) * w0;
    limb[0] = static_cast<std::uint64_t>(t);
    t = static_cast<unsigned __int128>(m) * w1 + (t >> 64);
    limb[1] = static_cast<std::uint64_t>(t);
    t = static_cast<unsigned __int128>(m) * w2 + (t >> 64);
    limb[2] = static_cast<std::uint64_t>(t);
    limb[3] = static_cast<std::uint64_t>(t >> 64);
    limb[4] = 0;
    auto bitsFrom = [&](int p) -> std::uint64_t
    {
        const int i = p / 64, s = p % 64;
        return s == 0 ? limb[i] : (limb[i] >> s) | (limb[i + 1] << (64 - s));
    };
    // The product carries `point` fraction bits: x 2/pi = product 2^-point (mod 4).
    const int point = first + 191 - e;
    int quadrant = static_cast<int>(bitsFrom(point) & 3);
    unsigned __int128 fraction =
        (static_cast<unsigned __int128>(bitsFrom(point - 64)) << 64) | bitsFrom(point - 128);
    bool negative = false;
    if ((fraction >> 127) != 0) // past one half: the next quadrant, less the rest
    {
        ++quadrant;
        fraction = -fraction;
        negative = true;
    }
    const double high = static_cast<double>(fraction);
    const __int128 rest = static_cast<__int128>(fraction - static_cast<unsigned __int128>(high));
    const double scale = 2.938735877055719e-39; // 2^-128
    const double dh = high * scale;
    const double dl = static_cast<double>(rest) * scale;

    double p, e1;
    exactProduct(dh, halfPiHigh, p, e1);
    e1 = e1 + (dh * halfPiLow + dl * halfPiHigh);
    double yh = p + e1;
    double yl = e1 - (yh - p);
    if (negative != (x < 0.0))
    {
        yh = -yh;
        yl = -yl;
    }
    hi = yh;
    lo = yl;
    return (x < 0.0 ? -quadrant : quadrant) & 3;
}

/** reduceHalfPi in the form the scalar path takes it: result[0] + result[1]
    the reduced argument, the quadrant returned. */
using ReduceHalfPi = int (*)(double x, double* result);

inline int reduceHalfPiInline(double x, double* result)
{
    return reduceHalfPi(x, result[0], result[1]);
}

/** The SSE builds' one-element form (index into src and the outputs) and the
    AVX build's (one float each). */
using SinCosScalarAt = void (*)(int index, const float* src, float* sinOut, float* cosOut,
                                int* status);
using SinCosScalarOne = int (*)(const float* x, float* sinOut, float* cosOut);

/** The routine name the SSE builds report with a raised flag. */
constexpr const char* sinCosRoutineName = "sSinCos_HA";

/** sin and cos of one float, arguments of 2^17 and more reduced by `reduce`;
    returns warnInfiniteArgument for +-infinity, else 0. */
template <ReduceHalfPi reduce>
int sinCosScalar(float x, float& sinOut, float& cosOut)
{
    const std::uint32_t magnitude = bitCast<std::uint32_t>(x) & 0x7FFFFFFFu;
    if (magnitude == 0x7F800000u)
    {
        sinOut = cosOut = bitCast<float>(0xFFC00000u);
        return warnInfiniteArgument;
    }
    if (magnitude > 0x7F800000u)
    {
        sinOut = cosOut = x * x;
        return statusOk;
    }
    if (magnitude == 0)
    {
        sinOut = x;
        cosOut = 1.0f;
        return statusOk;
    }
    const double xd = x;
    double y = xd, ylo = 0.0;
    int quadrant = 0;
    if (magnitude >= 0x48000000u) // 2^17
    {
        double parts[2];
        quadrant = reduce(xd, parts);
        y = parts[0];
        ylo = parts[1];
    }

    const double t = y * thirtyTwoOverPi + sinCosShifter;
    const int k = static_cast<int>(static_cast<std::uint32_t>(bitCast<std::uint64_t>(t)));
    const double kf = t - sinCosShifter;
    const double h0 = y - kf * piOver32A;
    const double h = h0 - kf * piOver32B;
    const double l = (((h0 - h) - kf * piOver32B) - kf * piOver32C) + ylo;

    const double z = h * h;
    const double cm = z * (-0.5 + z * (1.0 / 24.0 + z * (-1.0 / 720.0 + z * (1.0 / 40320.0))));
    const double sm =
        h * (z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0)))));

    // sin(theta_J + h + l) with theta_J = J pi/32; the cosine is the sine a quarter turn on.
    auto evaluate = [&](int j)
    {
        const double* entry = sinCosTable64[j & 63];
        const double d = entry[0], s = entry[1], tail = entry[2], b = entry[3];
        const double c = d + b;
        const double a1 = s + b * h;
        const double b1 = a1 + d * h;
        const double ea = (s - a1) + b * h;
        const double eb = (a1 - b1) + d * h;
        const double dl = (c - h * s) * l + tail;
        const double pm = c * sm + s * cm;
        return static_cast<float>(b1 + (((pm + dl) + ea) + eb));
    };
    sinOut = evaluate(k + 16 * quadrant);
    cosOut = evaluate(k + 16 * quadrant + 16);
    return statusOk;
}

/** The SSE builds' form: element `index`; an infinite argument sets *status
    to warnInfiniteArgument and raises the invalid flag, any other leaves
    *status alone. */
template <ReduceHalfPi reduce>
void sinCosScalarAt(int index, const float* src, float* sinOut, float* cosOut, int* status)
{
    if (sinCosScalar<reduce>(src[index], sinOut[index], cosOut[index]) == statusOk)
        return;
    *status = warnInfiniteArgument;
    raiseFpException(warnInfiniteArgument, index, src, src, sinOut, cosOut, sinCosRoutineName);
}

} // namespace
} // namespace orvale::simd::kernels
