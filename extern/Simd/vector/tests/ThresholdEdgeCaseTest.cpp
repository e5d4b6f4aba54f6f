/*
 * Runs replace, clamp and magnitude-limit kernels on small hand-written inputs chosen for
 * equality, signed zeros, NaN, integer extremes and squares that overflow. A replace member writes
 * a separate value where the threshold test holds, while a clamp member moves the element to the
 * level itself. Most results are gathered in a vector and compared bit for bit by expectSame.
 * Integer and double complex clamps go through expectClampedElements, where a lambda adapts each
 * table row to the member's signature. The complex float clamp has its own loop, because its
 * result is approximate and its neighbours in the block must be checked too.
 */
#include "BuildSet.h"
#include "ThresholdExports.h"

#include <gtest/gtest.h>

#include <OrvTest/FloatBits.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The threshold family's special cases, each as a table of input and expected
// output, run through every build's member.

namespace
{

using simdtest::Build;
using simdtest::pick;
using S16 = std::int16_t;
using S32 = std::int32_t;

const float nanF = std::numeric_limits<float>::quiet_NaN();
const float infF = std::numeric_limits<float>::infinity();
const double nanD = std::numeric_limits<double>::quiet_NaN();

// Copies the value's bytes into a zeroed 64-bit integer, so shorter types compare with equal
// padding. T must be at most 8 bytes. On x86 the value lands in the low bytes, which lets a
// float's sign be tested with 0x80000000.
template <typename T>
std::uint64_t bits(T x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof x);
    return b;
}

/** Bit-exact comparison, NaNs of any payload equal. */
template <typename T>
void expectSame(const std::vector<T>& want, const std::vector<T>& got, const char* what, Build b)
{
    // A fatal assertion, because the loop below indexes got by the size of want. Callers therefore
    // have to shrink a reused output to the number of elements they expect.
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        // The NaN test is compiled only for floating types. It ignores the sign of a NaN as well
        // as its payload, so a test that cares about that sign must check it separately.
        if constexpr (std::is_floating_point_v<T>)
            if (std::isnan(want[i]) && std::isnan(got[i]))
                continue;
        // Comparing bits tells -0.0 from 0.0, which an ordinary floating comparison treats as
        // equal.
        EXPECT_EQ(bits(want[i]), bits(got[i]))
            << what << " " << simdtest::buildName(b) << " element " << i << ": want " << +want[i]
            << ", got " << +got[i];
    }
}

/** One complex element clamped at a level in a mode, with the element it must become. */
template <typename T, typename Level>
struct ClampCase
{
    // The level has its own type because the 16-bit elements are clamped at an int level.
    Level level;
    // Mode 0 raises elements whose magnitude is below the level; a nonzero mode lowers those above
    // it.
    int mode;
    T re, im, wantRe, wantIm;
};

/** Each case's element alone through clampOne(case, in, out) in every build:
    both parts within `relative` times their expected size (0: exactly), and
    a float part keeps the sign of the expected one. */
template <typename T, typename Level, typename ClampOne>
void expectClampedElements(const std::vector<ClampCase<T, Level>>& cases, double relative,
                           ClampOne clampOne)
{
    for (const Build b : simdtest::runnableBuilds())
        for (const ClampCase<T, Level>& c : cases)
        {
            const T in[2] = {c.re, c.im};
            T out[2];
            clampOne(b, c, in, out);
            const T want[2] = {c.wantRe, c.wantIm};
            for (int p = 0; p < 2; ++p)
            {
                if (relative == 0)
                {
                    EXPECT_EQ(want[p], out[p])
                        << simdtest::buildName(b) << " level " << c.level << " mode " << c.mode
                        << " (" << c.re << ", " << c.im << ") part " << p;
                }
                else
                {
                    // The tolerance shrinks with the expected part, so a part expected to be zero
                    // must come out as zero, though with either sign.
                    EXPECT_NEAR(want[p], out[p], relative * std::fabs(want[p]))
                        << simdtest::buildName(b) << " (" << c.re << ", " << c.im << ")";
                }
            }
            if constexpr (std::is_floating_point_v<T>)
            {
                // Both comparisons above accept 0.0 for -0.0, so a lost sign on a zero imaginary
                // part shows up only here.
                EXPECT_EQ(std::signbit(c.wantIm), std::signbit(out[1]));
            }
        }
}

TEST(ThresholdEdgeCases, realReplaceKeepsEqualAndSignedZeroAndTreatsNaNByItsSide)
{
    for (const Build b : simdtest::runnableBuilds())
    {
        const std::vector<float> in = {nanF, 0.5f, 0.49999997f, -0.0f, infF, -infF};
        std::vector<float> out(in.size());
        float level = 0.5f, value = -1.0f;
        simdtest::kernels(b).replaceBelowF32(in.data(), out.data(), 6, &level, &value);
        // The results fit the test "not (x >= level)": NaN is replaced, 0.5 stays because it
        // equals the level, and 0.49999997, the float just below it, is replaced.
        expectSame<float>({-1, 0.5f, -1, -1, infF, -1}, out, "replace below", b);

        std::vector<float> zeros = {-0.0f, 0.0f};
        level = 0.0f, value = 7.0f;
        // Source and destination are the same array here. -0.0 is not less than 0.0, so it must
        // survive with its sign.
        simdtest::kernels(b).replaceBelowF32(zeros.data(), zeros.data(), 2, &level, &value);
        expectSame<float>({-0.0f, 0.0f}, zeros, "replace below, level 0", b);

        if (b != Build::avx)
        {
            const std::vector<float> above = {nanF, 1.0f, 1.0000001f, infF};
            // The output is reused from the six-element check and must match the four elements
            // expected now.
            out.resize(4);
            level = 1.0f, value = 0.0f;
            pick(b, replaceAboveF32Sse3, simdReplaceAboveF32Sse41,
                 simdReplaceAboveF32Sse41)(above.data(), out.data(), 4, &level, &value);
            // The results fit "x > level", which is false for NaN and for 1 itself; 1.0000001 is
            // the next float above 1.
            expectSame<float>({nanF, 1, 0, 0}, out, "replace above", b);
        }

        // A NaN level: below replaces everything, above nothing.
        const std::vector<double> d = {-1.0, 0.0, 3.0};
        std::vector<double> dOut(3);
        const double nanLevel = nanD, dValue = 9.0;
        simdtest::kernels(b).replaceBelowF64(d.data(), dOut.data(), 3, &nanLevel, &dValue);
        // No comparison with NaN holds, so "not (x >= level)" is true of each element and "x >
        // level" of none.
        expectSame<double>({9, 9, 9}, dOut, "replace below, NaN level", b);
        simdtest::kernels(b).replaceAboveF64(d.data(), dOut.data(), 3, &nanLevel, &dValue);
        expectSame<double>(d, dOut, "replace above, NaN level", b);
    }
}

TEST(ThresholdEdgeCases, replaceOutsideGivesEachSideItsValueAndNaNTheLowOne)
{
    for (const Build b : simdtest::runnableBuilds())
    {
        const std::vector<float> in = {nanF, -1, -1.5f, 1, 1.5f};
        std::vector<float> out(5);
        const float low = -1, valueLow = -2, high = 1, valueHigh = 2;
        // Each limit is followed by its own replacement, low pair first. Elements equal to a limit
        // stay, and NaN falls on the low side.
        simdtest::kernels(b).replaceOutsideF32(in.data(), out.data(), 5, &low, &valueLow, &high,
                                               &valueHigh);
        expectSame<float>({-2, -1, -2, 1, 2}, out, "replace outside F32", b);

        std::vector<S32> ints = {9, 10, 20, 21};
        simdtest::kernels(b).replaceOutsideInPlaceS32(ints.data(), 4, 10, 0, 20, 30);
        expectSame<S32>({0, 10, 20, 30}, ints, "replace outside S32", b);
    }
}

TEST(ThresholdEdgeCases, clampsTakeTheLevelForNaNAndEqualElementsAndReadTheirModes)
{
    for (const Build b : simdtest::runnableBuilds())
    {
        const std::vector<double> in = {nanD, -0.0, -3, 5};
        std::vector<double> out(4);
        const double zero = 0.0;
        auto clampF64 = simdtest::kernels(b).clampF64;
        clampF64(&zero, in.data(), out.data(), 4, 0);
        // An element equal to the level is overwritten too, so -0.0 becomes the level's 0.0. SSE
        // max and min behave this way, for NaN as well, when the level is their second operand.
        expectSame<double>({0.0, 0.0, 0.0, 5}, out, "clamp F64 mode 0", b);
        clampF64(&zero, in.data(), out.data(), 4, 1);
        expectSame<double>({0.0, 0.0, -3, 0.0}, out, "clamp F64 mode 1", b);
        clampF64(&zero, in.data(), out.data(), 4, 2); // any nonzero mode is the upper side
        expectSame<double>({0.0, 0.0, -3, 0.0}, out, "clamp F64 mode 2", b);
        std::vector<double> nans(5, nanD);
        const double two = 2.0;
        // Five elements do not fill a whole number of 2-wide or 4-wide vectors, so the leftover
        // element must treat NaN as the others do.
        simdtest::kernels(b).clampInPlaceF64(&two, nans.data(), 5, 1);
        expectSame<double>(std::vector<double>(5, 2.0), nans, "clamp F64 of NaN", b);

        const std::vector<S16> s = {-32768, -5, 0};
        std::vector<S16> sOut(3);
        auto clampS16 = simdtest::kernels(b).clampS16;
        clampS16(-5, s.data(), sOut.data(), 3, 0);
        expectSame<S16>({-5, -5, 0}, sOut, "clamp S16 mode 0", b);
        clampS16(-5, s.data(), sOut.data(), 3, 1);
        expectSame<S16>({-32768, -5, -5}, sOut, "clamp S16 mode 1", b);

        if (b == Build::sse3)
        {
            // The float clamp takes mode 1 alone as the upper side.
            std::vector<float> f = {-1, 0.5f, 2};
            const float half = 0.5f;
            clampInPlaceF32Sse3(&half, f.data(), 3, 2);
            // Mode 2 raises -1 to 0.5 and leaves 2 alone, so it acts as the lower side here, while
            // the double clamp above treats it as the upper side.
            expectSame<float>({0.5f, 0.5f, 2}, f, "clamp F32 mode 2", b);
        }

        std::vector<S32> ints = {-7, 3, 4, 9};
        simdtest::kernels(b).clampBelowInPlaceS32(ints.data(), 4, 4);
        expectSame<S32>({4, 4, 4, 9}, ints, "clamp below S32", b);
        // Continues from the array the previous call left, {4, 4, 4, 9}, so the two calls cannot
        // be swapped without changing the expected values.
        simdtest::kernels(b).clampAboveInPlaceS32(ints.data(), 4, 5);
        expectSame<S32>({4, 4, 4, 5}, ints, "clamp above S32", b);
    }
}

TEST(ThresholdEdgeCases, signSymmetricLimitsKeepSignsAndMeetTheIntegerExtremes)
{
    for (const Build b : simdtest::runnableBuilds())
    {
        const std::vector<float> in = {0.0f, -0.0f, 1, -1, 3, -3, nanF};
        std::vector<float> out(in.size());
        const float two = 2.0f;
        simdtest::kernels(b).raiseMagnitudeF32(in.data(), out.data(), 7, &two);
        // The sign comes from the sign bit and not from a comparison with zero, which is why -0.0
        // becomes -2 while 0.0 becomes 2.
        expectSame<float>({2, -2, 2, -2, 3, -3, 2}, out, "raise magnitude F32", b);
        EXPECT_EQ(bits(in[6]) & 0x80000000u, bits(out[6]) & 0x80000000u) << "NaN keeps its sign";

        const std::vector<S16> raise = {0, 99, 100, -1, -100, -32768, 32767, 3, -3};
        std::vector<S16> sOut(raise.size());
        simdtest::kernels(b).raiseMagnitudeS16(raise.data(), sOut.data(), 9, 100);
        // -32768 has no positive 16-bit counterpart. Its magnitude counts as 32768, above 100, so
        // it must pass through unchanged and not be taken for a small value after a wrapped
        // negation.
        expectSame<S16>({100, 100, 100, -100, -100, -32768, 32767, 100, -100}, sOut,
                        "raise magnitude S16", b);

        const std::vector<S16> limit = {-32768, -101, -100, 101, 32767};
        sOut.resize(5);
        auto limitS16 = simdtest::kernels(b).limitMagnitudeS16;
        limitS16(limit.data(), sOut.data(), 5, 100);
        expectSame<S16>({-100, -100, -100, 100, 100}, sOut, "limit magnitude S16", b);
        limitS16(limit.data(), sOut.data(), 5, 32767);
        // At the largest level -32768 is the one element out of range, by one, and it becomes
        // -32767.
        expectSame<S16>({-32767, -101, -100, 101, 32767}, sOut, "limit magnitude S16 at 32767", b);

        const std::vector<S32> ints = {0, -1, 5, INT32_MIN, INT32_MAX};
        std::vector<S32> iOut(5);
        simdtest::kernels(b).raiseMagnitudeS32(ints.data(), iOut.data(), 5, 7);
        expectSame<S32>({7, -7, 7, INT32_MIN, INT32_MAX}, iOut, "raise magnitude S32", b);
        simdtest::kernels(b).limitMagnitudeS32(ints.data(), iOut.data(), 5, 7);
        // INT32_MIN raises the same problem in 32 bits: its magnitude does not fit, yet it must be
        // limited to -7.
        expectSame<S32>({0, -1, 5, -7, 7}, iOut, "limit magnitude S32", b);

        if (b != Build::avx)
        {
            const std::vector<double> d = {nanD, -5, 0.25, 5};
            std::vector<double> dOut(4);
            const double one = 1.0;
            pick(b, clampAbsAboveF64Sse3, simdLimitMagnitudeF64Sse41,
                 simdLimitMagnitudeF64Sse41)(d.data(), dOut.data(), 4, &one);
            // A NaN takes the level, and its expected result here is positive.
            expectSame<double>({1, -1, 0.25, 1}, dOut, "limit magnitude F64", b);
        }
    }
}

TEST(ThresholdEdgeCases, complexReplaceComparesExactSquaredMagnitudes)
{
    const S16 value[2] = {9, 9};
    for (const Build b : simdtest::runnableBuilds())
    {
        const std::vector<S16> in = {3, 4, 3, 3, -32768, -32768, 4, 4};
        std::vector<S16> out(8);
        simdtest::kernels(b).replaceBelowCS16(in.data(), out.data(), 4, 5, value);
        // The count is in complex elements, and squares are compared with 5^2 = 25. (3, 4) gives
        // exactly 25 and is kept by both members, (3, 3) gives 18 and (4, 4) gives 32. Two parts
        // of -32768 give 2^31, one more than a signed 32-bit integer holds, and must still count
        // as large.
        expectSame<S16>({3, 4, 9, 9, -32768, -32768, 4, 4}, out, "replace below CS16", b);
        simdtest::kernels(b).replaceAboveCS16(in.data(), out.data(), 4, 5, value);
        expectSame<S16>({3, 4, 3, 3, 9, 9, 9, 9}, out, "replace above CS16", b);
        simdtest::kernels(b).replaceBelowCS16(in.data(), out.data(), 4, 0, value);
        // No squared magnitude is below 0, so nothing is replaced.
        expectSame<S16>(in, out, "replace below CS16, level 0", b);
        const std::vector<S16> extreme = {-32768, -32768};
        std::vector<S16> one(2);
        simdtest::kernels(b).replaceAboveCS16(extreme.data(), one.data(), 1, 32767, value);
        expectSame<S16>({9, 9}, one, "replace above CS16, level 32767", b);

        const double level = 1.0, dValue[2] = {7, 7};
        // Both orders are tried so that each half of a two-element block is selected alone, with
        // its neighbour left untouched.
        for (const std::vector<double>& pair :
             {std::vector<double>{0, 0, 10, 10}, std::vector<double>{10, 10, 0, 0}})
        {
            std::vector<double> d = pair;
            simdtest::kernels(b).replaceBelowInPlaceCF64(d.data(), 2, &level, dValue);
            std::vector<double> want = pair;
            // Index of the real part of the (0, 0) element, the only one below the level.
            const int small = pair[0] == 0 ? 0 : 2;
            want[small] = want[small + 1] = 7;
            expectSame<double>(want, d, "replace below CF64", b);
        }

        const std::vector<float> f = {nanF, 0, 0.1f, 0.1f, 3, 4};
        std::vector<float> fOut(6);
        const float fLevel = 1.0f, fValue[2] = {7, 8};
        simdtest::kernels(b).replaceAboveCF32(f.data(), fOut.data(), 3, &fLevel, fValue);
        // For complex elements NaN goes the other way from the real members: the test for above
        // selects it and the test for below does not.
        expectSame<float>({7, 8, 0.1f, 0.1f, 7, 8}, fOut, "replace above CF32 (NaN too)", b);
        simdtest::kernels(b).replaceBelowCF32(f.data(), fOut.data(), 3, &fLevel, fValue);
        expectSame<float>({nanF, 0, 7, 8, 3, 4}, fOut, "replace below CF32 (NaN not)", b);
    }
}

TEST(ThresholdEdgeCases, complexIntegerClampRoundsTowardsTheLevelAndSaturates)
{
    // Results are scaled along the element's direction, then rounded so they do not cross back
    // over the level. At level 5 each part of a diagonal element should be 5 / sqrt(2) = 3.54:
    // limiting gives 3, with magnitude 4.24, and raising gives 4, with magnitude 5.66. A zero
    // element has no direction and becomes (level, 0). At level 32767, (1, 1) scales to 23169.8
    // per part and is rounded up to 23170.
    const std::vector<ClampCase<S16, int>> cases = {
        {5, 1, 3, 4, 3, 4},
        {5, 1, 6, 8, 3, 4},
        {5, 1, -6, 8, -3, 4},
        {5, 1, 1, 1, 1, 1},
        {5, 1, -32768, -32768, -3, -3},
        {5, 0, 0, 0, 5, 0},
        {5, 0, 1, 1, 4, 4},
        {5, 0, 3, 0, 5, 0},
        {5, 0, -3, 0, -5, 0},
        {5, 0, 3, 4, 3, 4},
        {3, 0, 1, 2, 2, 3},
        {3, 1, 7, 7, 2, 2},
        {10, 0, 0, 0, 10, 0},
        {10, 0, 3, 4, 6, 8},
        {32767, 0, 1, 1, 23170, 23170},
        {32767, 0, 0, 1, 0, 32767},
        {0, 0, -32768, -32768, -32768, -32768},
    };
    expectClampedElements(cases, 0,
                          [](Build b, const ClampCase<S16, int>& c, const S16* in, S16* out)
                          {
                              simdtest::kernels(b).clampCS16(c.level, in, out, 1, c.mode);
                          });
}

TEST(ThresholdEdgeCases, complexDoubleClampScalesSelectedElementsAndKeepsZerosImaginaryPart)
{
    // (3, 4) has magnitude 5, so level 2.5 halves it. The last two rows defeat a plain squared
    // magnitude: 1e-160 squared is a subnormal with few digits left, and 1e200 squared overflows
    // to infinity. Mode 5 leaves (1, 1) alone at level 2, so it acts as the upper side.
    const std::vector<ClampCase<double, double>> cases = {
        {2.5, 1, 3, 4, 1.5, 2.0}, {2, 0, 0, 0, 2, 0},
        {2, 0, 0.5, 0, 2, 0},     {2, 0, 0, -0.0, 2, -0.0},
        {2, 0, 1, 0, 2, 0},       {2, 5, 1, 1, 1, 1},
        {1, 0, 1e-160, 0, 1, 0},  {1, 1, 1e200, 1e200, std::sqrt(0.5), std::sqrt(0.5)},
    };
    expectClampedElements(
        cases, 4e-16,
        [](Build b, const ClampCase<double, double>& c, const double* in, double* out)
        {
            simdtest::kernels(b).clampCF64(&c.level, in, out, 1, c.mode);
        });
    for (const Build b : simdtest::runnableBuilds())
    {
        // Two neighbouring zeros each keep their own imaginary part.
        double zeros[4] = {0, -0.0, 0, 0};
        const double two = 2.0;
        // Input and output are the same array, so each imaginary part has to be kept from the
        // element before its result is stored.
        simdtest::kernels(b).clampCF64(&two, zeros, zeros, 2, 0);
        EXPECT_EQ(2.0, zeros[0]);
        EXPECT_TRUE(std::signbit(zeros[1]));
        EXPECT_EQ(2.0, zeros[2]);
        EXPECT_FALSE(std::signbit(zeros[3]));
    }
}

/** The float clamp through the estimate: selected elements land on the level
    within 2^-21 relative error (one Newton step on a 12-bit estimate), in the
    direction of the element; unselected elements keep their bits, and so does
    a block of the in-place member with nothing selected. */
TEST(ThresholdEdgeCases, complexFloatClampReachesTheLevelAndLeavesUnselectedElementsAlone)
{
    struct Case
    {
        int mode;
        float re, im;
    };
    // In float, 1e20 squared overflows, 1e-20 squared is subnormal, and 3e-39 is subnormal before
    // any squaring. (-2.5, 0) has exactly the level's magnitude and must not be selected.
    const Case cases[] = {{1, 3, 4},        {1, 1, 1},           {0, 1, 1},
                          {0, 0.1f, -0.2f}, {0, 3, 4},           {1, 1e20f, 1e20f},
                          {0, 1e-20f, 0},   {0, 3e-39f, 1e-39f}, {1, -2.5f, 0.0f}};
    const float level = 2.5f;
    for (const Build b : simdtest::runnableBuilds())
    {
        auto clamp = simdtest::kernels(b).clampCF32;
        for (const Case& c : cases)
        {
            // The element beside three unselected neighbours of every kind.
            const float block[8] = {c.re, c.im, 1.5f, 2.0f, -0.0f, 2.5f, 2.5f, -0.0f};
            float out[8];
            clamp(&level, block, out, 4, c.mode);
            // Computed in double, where none of these float inputs overflows or loses its digits
            // when squared.
            const double magnitude = std::hypot(double{c.re}, double{c.im});
            const bool selected = c.mode == 1 ? magnitude > level : magnitude < level;
            for (int p = 0; p < 2; ++p)
            {
                const double want = selected ? block[p] / magnitude * level : block[p];
                // The small absolute term is below the least positive float, so a part expected to
                // be zero still has to be zero.
                EXPECT_NEAR(want, out[p], std::ldexp(std::fabs(want), -21) + 1e-45)
                    << simdtest::buildName(b) << " mode " << c.mode << " (" << c.re << ", " << c.im
                    << ")";
            }
            // All three neighbours have magnitude exactly 2.5, for instance sqrt(1.5^2 + 2^2), so
            // neither mode selects them and even their negative zeros must survive.
            for (int p = 2; p < 8; ++p)
                EXPECT_EQ(bits(block[p]), bits(out[p])) << "unselected neighbour " << p;
        }
        // Zero elements below: (level, im) exactly.
        const float zeros[4] = {0.0f, -0.0f, -0.0f, 0.0f};
        float out[4];
        clamp(&level, zeros, out, 2, 0);
        EXPECT_EQ(2.5f, out[0]);
        EXPECT_TRUE(std::signbit(out[1]));
        // The sign of a zero real part is dropped: (-0.0, 0.0) also becomes +2.5.
        EXPECT_EQ(2.5f, out[2]);
        EXPECT_FALSE(std::signbit(out[3]));
    }
}

} // namespace
