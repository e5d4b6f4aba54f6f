/*
 * Checks the free functions on vector views with small inputs whose results can be worked out by
 * hand. Many results are compared as whole vectors, so elements that should stay untouched are
 * covered too. Comparisons are exact where floats represent the result exactly; values from a
 * division, root or exponential get a tolerance. Empty views appear in several tests because the
 * functions have to accept them.
 */
#include "Algorithms/ViewOperations.h"
#include "Algorithms/ComplexVector.h"
#include "Algorithms/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace orvale;

namespace
{
Vector<float> makeVector(std::initializer_list<float> values)
{
    Vector<float> v(values.size());
    std::uint64_t i = 0;
    for (float x : values)
        v[i++] = x;
    return v;
}

// Makes an independent copy that gtest can compare and print.
std::vector<float> toStd(VectorView<const float> v)
{
    return std::vector<float>(v.begin(), v.end());
}
} // namespace

TEST(ViewOperations, linspace)
{
    struct Case
    {
        std::uint64_t n;
        float start, end;
        bool endpoint;
        std::vector<float> expected;
    };
    // With the endpoint the step is (end - start) / (n - 1), here 1 / 4; without it the step is
    // (end - start) / n, here 1 / 5. A single element gets start in both modes, although n - 1
    // would then be zero.
    const Case cases[] = {
        {5, 0.0f, 1.0f, true, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {5, 0.0f, 1.0f, false, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}},
        {1, 3.0f, 7.0f, true, {3.0f}},
        {1, 3.0f, 7.0f, false, {3.0f}},
        {0, 3.0f, 7.0f, true, {}},
    };
    for (const Case& c : cases)
    {
        Vector<float> x(c.n);
        linspace(x, c.start, c.end, c.endpoint);
        const std::vector<float> got = toStd(x);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << "n " << c.n << " element " << i;
    }
}

TEST(ViewOperations, pushBack)
{
    // The length stays fixed: two new values push out 1 and 2 at the front. A source as long as
    // the destination replaces everything, and an empty one changes nothing.
    Vector<float> dst = makeVector({1, 2, 3, 4});
    pushBack(dst, makeVector({8, 9}));
    EXPECT_EQ(toStd(dst), (std::vector<float>{3, 4, 8, 9}));
    pushBack(dst, makeVector({5, 6, 7, 0}));
    EXPECT_EQ(toStd(dst), (std::vector<float>{5, 6, 7, 0}));
    pushBack(dst, VectorView<const float>());
    EXPECT_EQ(toStd(dst), (std::vector<float>{5, 6, 7, 0}));
}

TEST(ViewOperations, argMaxTakesTheFirstOfTies)
{
    EXPECT_EQ(argMax(makeVector({1, 3, 3, 2})), 1);
    // A lone negative value must still be found, which a search starting from a maximum of 0 would
    // miss.
    EXPECT_EQ(argMax(makeVector({-5})), 0);
    // An empty view has no valid index, so callers must handle -1 before indexing with the result.
    EXPECT_EQ(argMax(VectorView<float>()), -1);
}

TEST(ViewOperations, copyFillClear)
{
    Vector<float> dst = makeVector({1, 2, 3, 4});
    // The source decides how much is copied, so the last two elements stay.
    copy(dst, makeVector({7, 8}));
    EXPECT_EQ(toStd(dst), (std::vector<float>{7, 8, 3, 4}));
    // From {7, 8, 3, 4} the run 8, 3, 4 moves down one place; the last element is not a target and
    // keeps its 4.
    copy(dst, dst.getSubView(1, 3)); // overlapping runs
    EXPECT_EQ(toStd(dst), (std::vector<float>{8, 3, 4, 4}));
    fill(dst.getSubView(2, 2), 6.0f);
    EXPECT_EQ(toStd(dst), (std::vector<float>{8, 3, 6, 6}));
    clear(dst.getSubView(0, 1));
    EXPECT_EQ(toStd(dst), (std::vector<float>{0, 3, 6, 6}));
}

TEST(ViewOperations, unpackSpectrumOfEightPoints)
{
    // d, n, r1, i1, r2, i2, r3, i3
    Vector<float> packed = makeVector({10, 20, 1, 2, 3, 4, 5, 6});
    // The packed form holds the two purely real bins, first and last, in its first pair. Unpacking
    // gives each a zero imaginary part, so 8 floats become 5 bins of 10 floats.
    ComplexVector<float, ComplexInterleavedLayout> bins(5);
    unpackSpectrum(bins.getData(), bins.getData() + 1, packed.data(), 5);
    EXPECT_EQ(toStd(bins.getStorage()), (std::vector<float>{10, 0, 1, 2, 3, 4, 5, 6, 20, 0}));

    // In place, as the packed spectrum may already sit in the output.
    Vector<float> inPlace(10);
    copy(inPlace, packed);
    // Slot 1 holds the last bin's 20 and is also where the first bin's zero goes, so the 20 has to
    // be read before that zero is written.
    unpackSpectrum(inPlace.data(), inPlace.data() + 1, inPlace.data(), 5);
    EXPECT_EQ(toStd(inPlace), (std::vector<float>{10, 0, 1, 2, 3, 4, 5, 6, 20, 0}));
}

TEST(ViewOperations, sumsAndNorms)
{
    EXPECT_EQ(sum(VectorView<const float>()), 0.0f);
    EXPECT_EQ(sum(makeVector({1, -2, 4})), 3.0f);
    const Vector<float> x = makeVector({1, -2, 4});
    EXPECT_EQ(sumAbs(x.data(), 3), 7.0f);
    EXPECT_EQ(sumAbs(x.data(), 0), 0.0f);
    // A negative count is treated like an empty run.
    EXPECT_EQ(sumAbs(x.data(), -1), 0.0f);
    EXPECT_NEAR(rms(makeVector({3, -4})), std::sqrt(12.5f), 1e-6f);
    EXPECT_EQ(rms(VectorView<const float>()), 0.0f);
    EXPECT_EQ(dotProduct(makeVector({1, 2, 3}), makeVector({4, 5, 6})), 32.0f);

    // The divisor is the sum of absolute values, 1 + 3 + 4 = 8, so signs survive and -3 becomes
    // -0.375.
    Vector<float> y = makeVector({1, -3, 4});
    normaliseL1(y);
    EXPECT_NEAR(y[0], 0.125f, 1e-7f);
    EXPECT_NEAR(y[1], -0.375f, 1e-7f);
    EXPECT_NEAR(y[2], 0.5f, 1e-7f);
}

TEST(ViewOperations, elementwiseArithmetic)
{
    Vector<float> x = makeVector({1, 2, 3});
    // The temporary vector lives until the end of the statement, so the view into it stays valid
    // during the call.
    add(x, makeVector({1, 1, 1, 100}).getSubView(0, 3));
    EXPECT_EQ(toStd(x), (std::vector<float>{2, 3, 4}));
    multiply(x, 0.5f);
    EXPECT_EQ(toStd(x), (std::vector<float>{1, 1.5f, 2}));
    multiplyElementwise(x, makeVector({2, 2, -1}));
    EXPECT_EQ(toStd(x), (std::vector<float>{2, 3, -2}));

    Vector<float> e = makeVector({0, 1, -1});
    expInPlace(e);
    // The tolerance scales with the value, as the results range from about 0.37 to 2.72.
    for (std::uint64_t i = 0; i < 3; ++i)
        EXPECT_NEAR(e[i], std::exp(static_cast<double>(i == 0 ? 0 : (i == 1 ? 1 : -1))),
                    1e-6 * e[i]);
}

TEST(ViewOperations, magnitudeStartsAtTheViewOffset)
{
    ComplexVector<float, ComplexInterleavedLayout> spectrum(4);
    const float pairs[] = {9, 9, 3, 4, 0, -2, 5, 12};
    for (int i = 0; i < 8; ++i)
        spectrum.getData()[i] = pairs[i];
    // The view covers bins 1 to 3 of the four stored, so the pair 9, 9 in bin 0 must not be read.
    const ComplexVectorView<const float, ComplexInterleavedLayout> fromBin1(spectrum.getData(), 4,
                                                                            1, 3);
    Vector<float> magnitudes = makeVector({-1, -1, -1, -1});
    // Output starts at index 0 even though the view starts at bin 1: the pairs 3, 4 and 0, -2 and
    // 5, 12 give 5, 2 and 13. The fourth element lies beyond the three bins and keeps its -1.
    magnitude(fromBin1, magnitudes);
    EXPECT_NEAR(magnitudes[0], 5.0f, 5.0f * 1e-5f);
    EXPECT_NEAR(magnitudes[1], 2.0f, 2.0f * 1e-5f);
    EXPECT_NEAR(magnitudes[2], 13.0f, 13.0f * 1e-5f);
    EXPECT_EQ(magnitudes[3], -1.0f);
}
