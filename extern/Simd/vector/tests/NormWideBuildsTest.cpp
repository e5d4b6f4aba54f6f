/*
 * Holds the wider builds' norm kernels to the results of the SSE3 functions. normsOf collects one
 * build's functions in a WideNorms table; both tests walk the runnable builds, skip SSE3 and call
 * through that table. The double inputs are finite values whose sums round, so exact equality asks
 * for the same order of additions and not merely a close result. If SSE3 is the only runnable
 * build, nothing is compared.
 */
#include "BuildSet.h"
#include "KernelExports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// The SSE4.1 and AVX builds' double and 16-bit norms against the SSE3 build's
// (whose order and exactness NormTest checks), at every count up to 40 and
// every start in a 16-byte block, and the 16-bit extremes.

namespace
{

using simdtest::Build;
using S16 = std::int16_t;

// The signatures are not uniform: infS also returns its norm, and l1S writes a signed 32-bit value
// where the SSE3 function writes an unsigned one. The table is filled by position and several
// neighbours share a type, so normsOf must list its functions in exactly this order; a swap could
// compile unnoticed.
struct WideNorms
{
    void (*infD)(const double*, int, double*);
    void (*l1D)(const double*, int, double*);
    void (*ssD)(const double*, int, double*);
    void (*infDiffD)(const double*, const double*, int, double*);
    void (*l1DiffD)(const double*, const double*, int, double*);
    void (*ssDiffD)(const double*, const double*, int, double*);
    std::uint32_t (*infS)(const S16*, int, std::uint32_t*);
    void (*ssS)(const S16*, int, std::int64_t*);
    void (*infDiffS)(const S16*, const S16*, int, std::uint64_t*);
    void (*l1DiffS)(const S16*, const S16*, int, std::int64_t*);
    void (*ssDiffS)(const S16*, const S16*, int, std::int64_t*);
    void (*l1S)(const S16*, int, std::int32_t*);
};

// Any build other than sse41 gets the AVX functions, so callers must skip sse3 first.
WideNorms normsOf(Build b)
{
    if (b == Build::sse41)
        return {normInfDoubleSse41,     normL1DoubleSse41,        sumSquaresDoubleSse41,
                normInfDiffDoubleSse41, normL1DiffDoubleSse41,    sumSquaresDiffDoubleSse41,
                normInfInt16Sse41,      sumSquaresInt16Sse41,     normInfDiffInt16Sse41,
                normL1DiffInt16Sse41,   sumSquaresDiffInt16Sse41, normL1Int16Sse41};
    return {normInfDoubleAvx,     normL1DoubleAvx,        sumSquaresDoubleAvx,
            normInfDiffDoubleAvx, normL1DiffDoubleAvx,    sumSquaresDiffDoubleAvx,
            normInfInt16Avx,      sumSquaresInt16Avx,     normInfDiffInt16Avx,
            normL1DiffInt16Avx,   sumSquaresDiffInt16Avx, normL1Int16Avx};
}

TEST(WideNorms, sse41AndAvxBuildsGiveTheSse3BuildsBits)
{
    std::mt19937 rng(108);
    std::uniform_real_distribution<double> real(-1e3, 1e3);
    std::uniform_int_distribution<int> s16(-32768, 32767);
    // 48 doubles leave room for start 1 plus 40 elements, and 56 16-bit values for start 7 plus
    // 40.
    std::vector<double> a(48), b(48);
    std::vector<S16> p(56), q(56);
    for (double& x : a)
        x = real(rng);
    for (double& x : b)
        x = real(rng);
    for (S16& x : p)
        x = static_cast<S16>(s16(rng));
    for (S16& x : q)
        x = static_cast<S16>(s16(rng));
    for (const Build build : simdtest::runnableBuilds())
    {
        if (build == Build::sse3)
            continue;
        const WideNorms w = normsOf(build);
        // A 16-byte block holds two doubles, hence two starts here and eight for the 16-bit values
        // below.
        for (int start = 0; start < 2; ++start)
            for (int n = 1; n <= 40; ++n)
            {
                const double* x = a.data() + start;
                const double* y = b.data() + start;
                double want, got;
                // The comma only sequences the calls: the reference first, then the kernel under
                // test on the same input.
                sumSquaresF64Sse3(x, n, &want), w.ssD(x, n, &got);
                EXPECT_EQ(want, got) << "sum of squares, n " << n;
                l1NormF64Sse3(x, n, &want), w.l1D(x, n, &got);
                EXPECT_EQ(want, got) << "L1, n " << n;
                infNormF64Sse3(x, n, &want), w.infD(x, n, &got);
                EXPECT_EQ(want, got) << "inf, n " << n;
                sumSquaresDiffF64Sse3(x, y, n, &want), w.ssDiffD(x, y, n, &got);
                EXPECT_EQ(want, got) << "sum of squares of the difference, n " << n;
                l1NormDiffF64Sse3(x, y, n, &want), w.l1DiffD(x, y, n, &got);
                EXPECT_EQ(want, got) << "L1 of the difference, n " << n;
                infNormDiffF64Sse3(x, y, n, &want), w.infDiffD(x, y, n, &got);
                EXPECT_EQ(want, got) << "inf of the difference, n " << n;
            }
        for (int start = 0; start < 8; ++start)
            for (int n = 1; n <= 40; ++n)
            {
                const S16* x = p.data() + start;
                const S16* y = q.data() + start;
                std::uint32_t want32, got32;
                infNormS16Sse3(x, n, &want32);
                // infS reports its result twice, so both the returned and the stored value are
                // checked.
                EXPECT_EQ(want32, w.infS(x, n, &got32));
                EXPECT_EQ(want32, got32);
                // Forty magnitudes of at most 32768 sum to at most 1310720, so the signed result
                // is never too small for the value and the cast below loses nothing.
                std::int32_t l1;
                l1NormS16Sse3(x, n, &want32), w.l1S(x, n, &l1);
                EXPECT_EQ(want32, static_cast<std::uint32_t>(l1));
                std::int64_t want64, got64;
                sumSquaresS16Sse3(x, n, &want64), w.ssS(x, n, &got64);
                EXPECT_EQ(want64, got64);
                l1NormDiffS16Sse3(x, y, n, &want64), w.l1DiffS(x, y, n, &got64);
                EXPECT_EQ(want64, got64);
                sumSquaresDiffS16Sse3(x, y, n, &want64), w.ssDiffS(x, y, n, &got64);
                EXPECT_EQ(want64, got64);
                std::uint64_t wantU, gotU;
                infNormDiffS16Sse3(x, y, n, &wantU), w.infDiffS(x, y, n, &gotU);
                EXPECT_EQ(wantU, gotU);
            }
    }
}

TEST(WideNorms, int16ExtremesGiveTheirFullMagnitude)
{
    for (const Build build : simdtest::runnableBuilds())
    {
        if (build == Build::sse3)
            continue;
        const WideNorms w = normsOf(build);
        // Negated within 16 bits, -32768 would wrap to itself, and a signed maximum would then
        // pick 5. The expected 32768 needs the wider unsigned result.
        const S16 extreme[2] = {-32768, 5};
        std::uint32_t inf = 0;
        EXPECT_EQ(32768u, w.infS(extreme, 2, &inf));
        EXPECT_EQ(32768u, inf);
        // Second minus first is 32767 + 32768 = 65535. The difference is positive here, while the
        // matching pair in NormTest gives a negative one, so the two cover both signs.
        const S16 a[1] = {-32768}, b[1] = {32767};
        std::uint64_t diff = 0;
        w.infDiffS(a, b, 1, &diff);
        EXPECT_EQ(65535u, diff);
    }
}

} // namespace
