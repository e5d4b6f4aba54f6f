/*
 * Checks two families of kernels. Absolute values go through checkElementwise, which compares
 * bytes with a scalar rule for many lengths, offsets and both in-place modes. Magnitudes are
 * called through guardedResults, which watches the memory around the destination, and are measured
 * against referenceMagnitude; the first build's results then become the bits expected of the
 * others. Edge cases are repeated at each position of a short array so that vector lanes and
 * leftover elements both meet them. A separate test covers the SSE3 in-place maximum.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <OrvTest/FloatBits.h>
#include <OrvTest/GuardedArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The SSE3 and SSE4.1 builds' absolute values of doubles and integers
// (against a per-element reference, bit for bit) and the split and double
// magnitudes of the SSE3, alternate SSE3 and SSE4.1 builds (against
// long-double hypot: float estimates within 2^-21 relative, doubles within
// 1 ulp; the builds equal the SSE3 build bit for bit).

namespace
{

bool haveSse41()
{
    return __builtin_cpu_supports("sse4.1");
}

template <typename T>
std::vector<unsigned char> bytesOf(const std::vector<T>& v)
{
    std::vector<unsigned char> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

/** n 1..17, every destination offset in elements within a vector, in place
    and out of place: the kernel equals the reference per element and
    writes nothing outside dst[0, n). */
template <typename T, typename Kernel, typename Reference>
void checkElementwise(Kernel kernel, Reference reference, const std::vector<T>& values)
{
    // Elements in a 16-byte vector: 2 doubles, 4 floats or 8 shorts. Trying that many offsets
    // covers each alignment an element can have.
    constexpr int perVector = 16 / static_cast<int>(sizeof(T));
    for (int n = 1; n <= 17; ++n)
        for (int offset = 0; offset < perVector; ++offset)
            for (bool inPlace : {false, true})
            {
                std::vector<T> src(static_cast<size_t>(n));
                // Repeats the given values cyclically, so short lists still fill all 17 elements
                // and special values meet different lanes.
                for (int i = 0; i < n; ++i)
                    src[static_cast<size_t>(i)] = values[static_cast<size_t>(i) % values.size()];
                alignas(16) T buffer[40];
                std::vector<T> guard(40);
                // Each guard element has its own value, so a neighbour copied to the wrong place
                // is noticed as well as an overwrite.
                for (int i = 0; i < 40; ++i)
                    guard[static_cast<size_t>(i)] = static_cast<T>(77 + i);
                std::memcpy(buffer, guard.data(), sizeof buffer);
                // Leaves room on both sides. The widest case, shorts at offset 7 with n = 17, ends
                // at element 28 of 40.
                T* dst = buffer + 4 + offset;
                // For the in-place run the input must already sit at the destination; src keeps
                // the originals for the reference.
                if (inPlace)
                    std::memcpy(dst, src.data(), sizeof(T) * static_cast<size_t>(n));
                kernel(inPlace ? dst : src.data(), dst, n);
                for (int i = 0; i < 40; ++i)
                {
                    // Position relative to the first result; negative values and those from n on
                    // are guard elements.
                    const int k = i - 4 - offset;
                    const T expected = k >= 0 && k < n ? reference(src[static_cast<size_t>(k)])
                                                       : guard[static_cast<size_t>(i)];
                    // Comparing bytes tells -0.0 from +0.0 and lets equal NaN patterns match,
                    // neither of which == would do.
                    ASSERT_EQ(0, std::memcmp(&expected, buffer + i, sizeof(T)))
                        << "n " << n << " offset " << offset << " in place " << inPlace
                        << " element " << k;
                }
            }
}

std::vector<simdtest::NamedBuild> absBuilds()
{
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

TEST(SimdMagnitudeWide, absoluteValuesEqualThePerElementRuleAtEveryCountOffsetAndInPlace)
{
    // Includes a negative NaN with a payload and a subnormal: the sign bit alone may change, so
    // neither may be normalised or flushed to zero.
    const std::vector<double> doubles = {
        -0.0, 1.5, -2.5, -INFINITY, orvtest::fromBits64(0xFFF8000000000123ull), 0.0, -1e-310, 3.0};
    const std::vector<std::int16_t> shorts = {-32768, 32767, -1, 0, 5, -32767, -300};
    const std::vector<std::int32_t> ints = {INT32_MIN, INT32_MAX, -1, 0, 7, INT32_MIN + 1, -90000};
    const std::vector<float> floats = {-0.0f,   1.5f, -INFINITY, orvtest::fromBits(0xFFC00001u),
                                       -1e-40f, 2.0f, -3.0f};
    for (const simdtest::NamedBuild& build : absBuilds())
    {
        SCOPED_TRACE(build.name);
        checkElementwise<double>(
            build.kernels->absF64,
            [](double x)
            { return orvtest::fromBits64(orvtest::bitsOf64(x) & 0x7FFFFFFFFFFFFFFFull); },
            doubles);
        checkElementwise<std::int16_t>(
            build.kernels->absS16,
            [](std::int16_t x) {
                // The most negative short has no positive counterpart, so the rule saturates it to
                // 32767.
                return static_cast<std::int16_t>(x == -32768 ? 32767 : x < 0 ? -x : x);
            },
            shorts);
        checkElementwise<std::int32_t>(
            build.kernels->absS32,
            [](std::int32_t x) { return x == INT32_MIN ? INT32_MAX
                                        : x < 0        ? -x
                                                       : x; }, ints);
    }
    checkElementwise<float>(
        absF32Sse3, [](float x) { return orvtest::fromBits(orvtest::bitsOf(x) & 0x7FFFFFFFu); },
        floats);
}

// States the expected bits as constants, independent of the scalar rules used above, so an error
// in one of those rules cannot hide an error in a kernel.
TEST(SimdMagnitudeWide, absoluteValueEdgeCasesGiveTheirValues)
{
    for (const simdtest::NamedBuild& build : absBuilds())
    {
        const double d[2] = {-0.0, orvtest::fromBits64(0xFFF8000000000123ull)};
        double dd[2];
        build.kernels->absF64(d, dd, 2);
        EXPECT_EQ(0x0000000000000000ull, orvtest::bitsOf64(dd[0])) << build.name;
        EXPECT_EQ(0x7FF8000000000123ull, orvtest::bitsOf64(dd[1])) << build.name;
        const std::int16_t s[1] = {-32768};
        std::int16_t ss[1];
        build.kernels->absS16(s, ss, 1);
        EXPECT_EQ(32767, ss[0]) << build.name;
        const std::int32_t w[1] = {INT32_MIN};
        std::int32_t ww[1];
        build.kernels->absS32(w, ww, 1);
        EXPECT_EQ(INT32_MAX, ww[0]) << build.name;
    }
    const float f[2] = {-0.0f, orvtest::fromBits(0xFFC00000u)};
    float ff[2];
    absF32Sse3(f, ff, 2);
    EXPECT_EQ(0u, orvtest::bitsOf(ff[0]));
    EXPECT_EQ(0x7FC00000u, orvtest::bitsOf(ff[1]));
}

// The destination changes only where the source compares greater. A comparison with NaN is false,
// so 3 survives a NaN source and a NaN destination stays; 0.0 is not greater than -0.0, so the
// negative zero stays too.
TEST(SimdMagnitudeWide, theSse3MaximumInPlaceKeepsTheDestinationForNaNAndZeros)
{
    const float src[5] = {NAN, 1.0f, 0.0f, 5.0f, -2.0f};
    float dst[5] = {3.0f, NAN, -0.0f, 4.0f, -1.0f};
    maxInPlaceF32Sse3(src, dst, 5);
    EXPECT_EQ(3.0f, dst[0]);
    EXPECT_TRUE(std::isnan(dst[1]));
    EXPECT_TRUE(std::signbit(dst[2]));
    EXPECT_EQ(5.0f, dst[3]);
    EXPECT_EQ(-1.0f, dst[4]);
    std::vector<float> a(37), b(37);
    for (int i = 0; i < 37; ++i)
    {
        // The two sequences have different periods, so either side can win: at i = 0 the pair is 0
        // and 5, at i = 3 it is 10 and 7.
        a[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 11);
        b[static_cast<size_t>(i)] = static_cast<float>((i * 5) % 13);
    }
    for (int n = 1; n <= 33; ++n)
    {
        // A fresh copy for each length, since the kernel overwrites its second operand.
        std::vector<float> d(b.begin() + 1, b.begin() + 1 + n);
        maxInPlaceF32Sse3(a.data(), d.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::max(a[static_cast<size_t>(i)], b[static_cast<size_t>(i + 1)]),
                      d[static_cast<size_t>(i)]);
    }
}

long double referenceMagnitude(long double x, long double y)
{
    return std::hypot(x, y);
}

// The expectation is not fatal, so on a machine without SSE4.1 the test fails visibly but still
// runs the builds that are available.
std::vector<simdtest::NamedBuild> wideMagnitudeBuilds()
{
    EXPECT_TRUE(haveSse41()) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41}, true);
}

/** The n results at dst, which starts offset elements past a 64-byte
    boundary; the bytes around them must keep their guard. */
template <typename T, typename Call>
std::vector<T> guardedResults(int n, int offset, Call call)
{
    // GuardedArray takes its offset in bytes, hence the multiplication by the element size.
    orvtest::GuardedArray<T> dst(static_cast<size_t>(n), static_cast<size_t>(offset) * sizeof(T));
    call(dst.data());
    // Looks at the guards after the call and before the results are handed back, so a stray write
    // is reported for the call that made it.
    EXPECT_TRUE(dst.guardsIntact()) << "written outside the " << n << " results";
    return dst.read();
}

TEST(SimdMagnitudeWide, magnitudesAreWithinTheirToleranceAtEveryCountAndAlignment)
{
    std::mt19937 rng(113);
    // Exponents between -40 and 40 keep the squares between 2^-80 and 2^80, inside the normal
    // range of floats, so this test stays away from overflow and underflow.
    std::uniform_real_distribution<double> exponent(-40, 40);
    std::bernoulli_distribution negative(0.5);
    auto value = [&] { return (negative(rng) ? -1 : 1) * std::exp2(exponent(rng)); };
    const std::vector<simdtest::NamedBuild> builds = wideMagnitudeBuilds();
    for (int n = 1; n <= 17; ++n)
        for (int offset = 0; offset < 4; ++offset)
        {
            std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n)), z;
            for (int i = 0; i < n; ++i)
            {
                re[static_cast<size_t>(i)] = value();
                im[static_cast<size_t>(i)] = value();
                // The interleaved array repeats the split parts exactly, which is what allows the
                // two double layouts to be compared for equality.
                z.push_back(re[static_cast<size_t>(i)]);
                z.push_back(im[static_cast<size_t>(i)]);
            }
            // Rounding to float changes the inputs, so the float reference below is computed from
            // these copies and not from the doubles.
            const std::vector<float> ref(re.begin(), re.end()), imf(im.begin(), im.end());
            std::vector<float> firstF;
            std::vector<double> firstD;
            for (const simdtest::NamedBuild& build : builds)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << " n " << n << " offset " << offset);
                const std::vector<float> mf = guardedResults<float>(
                    n, offset,
                    [&](float* d)
                    { build.kernels->magnitudeSplitF32(ref.data(), imf.data(), d, n); });
                // Two doubles fill a 16-byte vector, so an offset of 0 or 1 covers their
                // alignments.
                const std::vector<double> md = guardedResults<double>(
                    n, offset % 2, [&](double* d) { build.kernels->magnitudeC64(z.data(), d, n); });
                const std::vector<double> ms = guardedResults<double>(
                    n, offset % 2,
                    [&](double* d)
                    { build.kernels->magnitudeSplitF64(re.data(), im.data(), d, n); });
                for (size_t k = 0; k < static_cast<size_t>(n); ++k)
                {
                    const long double ef = referenceMagnitude(ref[k], imf[k]);
                    EXPECT_LE(std::fabs(mf[k] - ef) / ef, 0x1p-21L);
                    const long double ed = referenceMagnitude(re[k], im[k]);
                    // The division by ed is sound because no generated part is zero.
                    EXPECT_LE(std::fabs(md[k] - ed) / ed, 0x1p-52L);
                    EXPECT_EQ(md[k], ms[k]);
                }
                // Filled by the first build in the list, once for each n and offset; its own
                // comparison below then passes trivially.
                if (firstF.empty())
                {
                    firstF = mf;
                    firstD = md;
                }
                EXPECT_EQ(0, std::memcmp(firstF.data(), mf.data(), sizeof(float) * mf.size()))
                    << "the float magnitudes differ from the SSE3 build's";
                EXPECT_EQ(0, std::memcmp(firstD.data(), md.data(), sizeof(double) * md.size()))
                    << "the double magnitudes differ from the SSE3 build's";
            }
        }
}

struct MagnitudeCase
{
    const char* what;
    double re, im;
    // False where the parts do not suit a float: 3e200 is beyond its range, and 3e-200 would turn
    // into zero.
    bool floatsToo;
};

// The cases aim at the intermediate sum, not the result. Squaring 3e19 gives 9e38, too large for a
// float; squaring 3e200 gives 9e400, too large for a double; squaring 3e-200 gives 9e-400, which
// vanishes. The true magnitudes are all representable.
const MagnitudeCase magnitudeCases[] = {
    {"(0, 0) gives +0", 0, -0.0, true},
    {"(3, 4) gives 5", 3, 4, true},
    {"a subnormal float sum: (1e-20, 0)", 1e-20, 0, true},
    {"a float sum that overflows: (3e19, -4e19)", 3e19, -4e19, true},
    {"a double sum that overflows", 3e200, 4e200, false},
    {"a double sum that underflows", -3e-200, 4e-200, false},
};

TEST(SimdMagnitudeWide, magnitudeEdgeCasesGiveTheTrueMagnitudeAtEveryPosition)
{
    for (const simdtest::NamedBuild& build : wideMagnitudeBuilds())
    {
        // The special pair moves through all six places among neighbours of (1, 2), and only the
        // result at its own place is examined.
        for (const MagnitudeCase& c : magnitudeCases)
            for (int position = 0; position < 6; ++position)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ": " << c.what << " at " << position);
                std::vector<double> re(6, 1.0), im(6, 2.0), z;
                re[static_cast<size_t>(position)] = c.re;
                im[static_cast<size_t>(position)] = c.im;
                for (size_t k = 0; k < 6; ++k)
                {
                    z.push_back(re[k]);
                    z.push_back(im[k]);
                }
                double md[6], ms[6];
                build.kernels->magnitudeC64(z.data(), md, 6);
                build.kernels->magnitudeSplitF64(re.data(), im.data(), ms, 6);
                const long double exact = referenceMagnitude(c.re, c.im);
                const size_t at = static_cast<size_t>(position);
                EXPECT_LE(std::fabs(md[at] - exact), exact * 0x1p-52L) << md[at];
                EXPECT_EQ(md[at], ms[at]);
                // With an exact value of 0 the limit above is also 0, but it would accept -0.0, so
                // the sign is checked separately.
                if (exact == 0)
                {
                    EXPECT_FALSE(std::signbit(md[at]));
                }
                // The relative limit would let a neighbouring double pass, and (3, 4) has to give
                // 5 without any error.
                if (exact == 5)
                {
                    EXPECT_EQ(5.0, md[at]) << "exactly";
                }
                if (!c.floatsToo)
                    continue;
                std::vector<float> ref(re.begin(), re.end()), imf(im.begin(), im.end());
                float mf[6];
                build.kernels->magnitudeSplitF32(ref.data(), imf.data(), mf, 6);
                const long double exactFloat = referenceMagnitude(ref[at], imf[at]);
                // The limit is relative to the true magnitude even for 1e-20. Taking the root of
                // the subnormal float square, which is off by several parts in a million, would
                // miss 2^-21, about 4.8e-7.
                EXPECT_LE(std::fabs(mf[at] - exactFloat), exactFloat * 0x1p-21L) << mf[at];
                if (exact == 0)
                {
                    EXPECT_EQ(0u, orvtest::bitsOf(mf[at]));
                }
            }
        // A NaN must come through in a single-element call too. It sits in the real part for the
        // first two kernels and in the imaginary part for the split double one.
        const float nanRe[1] = {NAN}, zero[1] = {0};
        float m[1];
        build.kernels->magnitudeSplitF32(nanRe, zero, m, 1);
        EXPECT_TRUE(std::isnan(m[0])) << build.name;
        const double nanZ[2] = {NAN, 0}, nanPart[1] = {NAN}, zeroPart[1] = {0};
        double md[1];
        build.kernels->magnitudeC64(nanZ, md, 1);
        EXPECT_TRUE(std::isnan(md[0])) << build.name;
        build.kernels->magnitudeSplitF64(zeroPart, nanPart, md, 1);
        EXPECT_TRUE(std::isnan(md[0])) << build.name;
    }
}

} // namespace
