// Results of the three SIMD FFT builds against double-precision references,
// scaling, in-place and misaligned runs, and the memory they may touch.

#include "SimdFftTestSupport.h"

#include "FftRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace simdffttest;
using fftreference::randomSignal;
using fftreference::relativeError;

namespace
{
// Runs each SIMD FFT build through the same checks. A test sets up a Plan for a build and order,
// which owns the record and the guarded buffers, then passes signals through the forward and
// inverse entries with that record and work buffer. Results are held against double-precision
// references with a bound that grows with the order, or bit for bit against another run. Packed
// spectra hold DC in slot 0, Nyquist in slot 1 and bin k in slots 2k and 2k+1. Later tests call
// the split and merge routines directly with the record's twiddle tables, and the last compares
// the two SSE builds.
class SimdFftTransform : public testing::TestWithParam<Build>
{
};

TEST_P(SimdFftTransform, forwardAndInverseMatchDoublePrecisionReferenceBelowTheBlockedPath)
{
    const Build& build = GetParam();
    // The upper end is exclusive, so the AVX build covers orders 0 to 19, SSE4.1 0 to 18 and SSE3
    // 0 to 17.
    for (int order = build.firstOrder; order < build.blockedFrom; ++order)
    {
        Plan plan(build, order);
        ASSERT_EQ(plan.initStatus, statusOk) << order;
        const std::vector<float> x = randomSignal(plan.n, 100u + static_cast<unsigned>(order));
        const std::vector<float> spectrum = plan.forward(x);
        // The bound follows the order: order 10 allows 40 / 2^24, about 2.4e-6, while orders 0 and
        // 1 both allow 4 / 2^24.
        EXPECT_LT(relativeError(spectrum, referenceForward(x)), accuracyBound(order))
            << "forward, order " << order;

        const std::vector<float> back = plan.inverse(spectrum);
        // The reference inverts the same rounded spectrum the build received, so the forward error
        // does not count against the inverse.
        EXPECT_LT(relativeError(back, referenceInverse(spectrum)), accuracyBound(order))
            << "inverse, order " << order;

        // A plan without scaling returns N times the signal, so the input is multiplied by N
        // before comparing.
        std::vector<double> scaled(x.begin(), x.end());
        for (double& v : scaled)
            v *= plan.n;
        // Two transforms add their errors here, hence twice the bound.
        EXPECT_LT(relativeError(back, scaled), 2 * accuracyBound(order))
            << "round trip, order " << order;
        EXPECT_TRUE(plan.guardsIntact()) << order;
    }
}

TEST_P(SimdFftTransform, knownSpectraOfConstantAlternatingAndCosineInputs)
{
    const Build& build = GetParam();
    // Order 2 gives n = 4, the smallest size with a bin between DC and Nyquist; the cosine check
    // needs that bin in slots 2 and 3.
    const int order = build.firstOrder + 2;
    Plan plan(build, order);
    const int n = plan.n;
    std::vector<float> constant(n, 1.0f), alternating(n), cosine(n), impulse(n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        alternating[i] = i % 2 == 0 ? 1.0f : -1.0f;
        cosine[i] = static_cast<float>(std::cos(2.0 * M_PI * i / n));
    }
    impulse[0] = 1.0f;

    // For n = 4 the packed results are {4, 0, 0, 0} for the constant, {0, 4, 0, 0} for the
    // alternating signal and {0, 0, 2, 0} for the cosine, whose other half of the energy lies in
    // the mirrored bin that packing omits.
    std::vector<double> wantConstant(n, 0.0), wantAlternating(n, 0.0), wantCosine(n, 0.0);
    wantConstant[0] = n;
    wantAlternating[1] = n;
    wantCosine[2] = n / 2.0;
    EXPECT_LT(relativeError(plan.forward(constant), wantConstant), 1e-6);
    EXPECT_LT(relativeError(plan.forward(alternating), wantAlternating), 1e-6);
    EXPECT_LT(relativeError(plan.forward(cosine), wantCosine), accuracyBound(order));
    // An impulse has all its butterflies exact: every bin is 1 + 0i.
    std::vector<float> flat(n, 1.0f);
    // Slots 0 and 1 stay 1 because DC and Nyquist are both real; only the imaginary slots from 3
    // up are cleared, giving {1, 1, 1, 0} for n = 4.
    for (int k = 1; k < n / 2; ++k)
        flat[2 * k + 1] = 0.0f;
    // This compares values exactly, with no tolerance, but unlike bitIdentical it accepts -0 for
    // 0.
    EXPECT_EQ(plan.forward(impulse), flat);
    std::vector<float> nAtZero(n, 0.0f);
    nAtZero[0] = static_cast<float>(n);
    EXPECT_EQ(plan.inverse(flat), nAtZero);
}

TEST_P(SimdFftTransform, scalingFlagsScaleTheirDirections)
{
    const Build& build = GetParam();
    const int order = 11;
    const int n = 1 << order;
    const std::vector<float> x = randomSignal(n, 11);
    Plan none(build, order, fftScaleNone);
    const std::vector<float> spectrum = none.forward(x);

    struct Case
    {
        int flag;
        double forwardFactor, roundTripFactor;
    };
    // Unscaled, a round trip multiplies by N = 2048. Dividing by N in one direction, or by sqrt(N)
    // in both, cancels that, so only the unscaled case keeps a round-trip factor other than 1.
    const Case cases[] = {
        {fftScaleForward, 1.0 / n, 1.0},
        {fftScaleInverse, 1.0, 1.0},
        {fftScaleSqrtBoth, 1.0 / std::sqrt(n), 1.0},
        {fftScaleNone, 1.0, static_cast<double>(n)},
    };
    for (const Case& c : cases)
    {
        Plan plan(build, order, c.flag);
        ASSERT_EQ(plan.initStatus, statusOk);
        const std::vector<float> forward = plan.forward(x);
        // The expected values come from the same build's unscaled spectrum, so this comparison
        // isolates the scale factor from the transform's own error.
        std::vector<double> wantForward(spectrum.begin(), spectrum.end());
        for (double& v : wantForward)
            v *= c.forwardFactor;
        // The 1/sqrt(N) factor comes from the processor's estimate and one
        // Newton-Raphson step: good to about 2^-22.
        EXPECT_LT(relativeError(forward, wantForward), 1e-6) << "flag " << c.flag;

        std::vector<double> wantBack(x.begin(), x.end());
        for (double& v : wantBack)
            v *= c.roundTripFactor;
        // The inverse takes the already scaled spectrum, so the factors of both directions
        // multiply in this result.
        EXPECT_LT(relativeError(plan.inverse(forward), wantBack), 2 * accuracyBound(order))
            << "flag " << c.flag;
    }
}

TEST_P(SimdFftTransform, inPlaceAndMisalignedRunsEqualTheAlignedRunBitForBit)
{
    const Build& build = GetParam();
    for (int order : {build.firstOrder, 10, 12, build.blockedFrom - 2})
    {
        Plan plan(build, order);
        const int n = plan.n;
        const std::vector<float> x = randomSignal(n, 200u + static_cast<unsigned>(order));
        GuardedBlock src(sizeof(float) * n), dst(sizeof(float) * n);
        std::copy(x.begin(), x.end(), src.floats());
        ASSERT_EQ(build.forward(src.floats(), dst.floats(), plan.record, plan.work->data()), 0);
        // The spectrum is copied out because the inverse below reuses dst.
        const std::vector<float> spectrum(dst.floats(), dst.floats() + n);
        ASSERT_EQ(build.inverse(spectrum.data(), dst.floats(), plan.record, plan.work->data()), 0);
        const std::vector<float> signal(dst.floats(), dst.floats() + n);

        for (int offset : {0, 4, 8, 12, 16, 20, 28})
        {
            // The two offsets add up to 32, so source and destination are usually misaligned by
            // different amounts: 4 pairs with 28, 12 with 20. All are multiples of 4, which keeps
            // the floats themselves aligned.
            GuardedBlock a(sizeof(float) * n, offset), b(sizeof(float) * n, 32 - offset);
            std::copy(x.begin(), x.end(), a.floats());
            ASSERT_EQ(build.forward(a.floats(), b.floats(), plan.record, plan.work->data()), 0);
            EXPECT_TRUE(bitIdentical({b.floats(), b.floats() + n}, spectrum))
                << "forward, order " << order << ", offset " << offset;
            // The order of the four runs matters. The separate-destination forward needs the
            // signal in a; this run then replaces it with the spectrum, which both inverses below
            // take as their source.
            ASSERT_EQ(build.forward(a.floats(), a.floats(), plan.record, plan.work->data()), 0);
            EXPECT_TRUE(bitIdentical({a.floats(), a.floats() + n}, spectrum))
                << "forward in place, order " << order << ", offset " << offset;

            ASSERT_EQ(build.inverse(a.floats(), b.floats(), plan.record, plan.work->data()), 0);
            EXPECT_TRUE(bitIdentical({b.floats(), b.floats() + n}, signal))
                << "inverse, order " << order << ", offset " << offset;
            // This must come before the in-place inverse, which overwrites a.
            EXPECT_TRUE(bitIdentical({a.floats(), a.floats() + n}, spectrum))
                << "inverse changed its source, order " << order;
            ASSERT_EQ(build.inverse(a.floats(), a.floats(), plan.record, plan.work->data()), 0);
            EXPECT_TRUE(bitIdentical({a.floats(), a.floats() + n}, signal))
                << "inverse in place, order " << order << ", offset " << offset;
            EXPECT_TRUE(a.guardsIntact() && b.guardsIntact()) << order;
        }
    }
}

TEST_P(SimdFftTransform, buffersOfExactlyTheQueriedSizesAtAnyAlignmentStayInside)
{
    const Build& build = GetParam();
    for (int order : {build.firstOrder, 11, build.blockedFrom - 1})
    {
        for (int offset : {0, 1, 4, 17, 31})
        {
            // The offset shifts the record, set-up and work buffers alike, odd byte addresses
            // included, so space lost to aligning inside them has to fit within the queried sizes.
            Plan plan(build, order, fftScaleSqrtBoth, offset);
            ASSERT_EQ(plan.initStatus, statusOk);
            const int n = plan.n;
            // Signal buffers must keep float alignment, so the offset is rounded down to a
            // multiple of 4: 17 becomes 16 and 31 becomes 28.
            GuardedBlock src(sizeof(float) * n, offset & ~3), dst(sizeof(float) * n, 4);
            const std::vector<float> x = randomSignal(n, 9);
            std::copy(x.begin(), x.end(), src.floats());
            EXPECT_EQ(build.forward(src.floats(), dst.floats(), plan.record, plan.work->data()), 0);
            EXPECT_EQ(build.inverse(dst.floats(), dst.floats(), plan.record, plan.work->data()), 0);
            EXPECT_TRUE(plan.guardsIntact()) << "order " << order << ", offset " << offset;
            EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact()) << order;
        }
    }
}

TEST_P(SimdFftTransform, separateAlignedDestinationLeavesTheWorkBufferUntouched)
{
    const Build& build = GetParam();
    Plan plan(build, 12);
    GuardedBlock dst(sizeof(float) * plan.n);
    const std::vector<float> x = randomSignal(plan.n, 12);
    // The block starts zeroed, so stray writes of zeros would go unnoticed without a nonzero
    // pattern. The fill and the count below must cover the same number of bytes, and the work
    // buffer must be at least that long.
    std::memset(plan.work->data(), 0x5C, 16416);
    ASSERT_EQ(build.forward(x.data(), dst.floats(), plan.record, plan.work->data()), 0);
    const auto* work = static_cast<const unsigned char*>(plan.work->data());
    EXPECT_EQ(std::count(work, work + 16416, 0x5C), 16416);
}

/** The input of the split step for the real signal x: the half-size complex
    DFT of x read as complex values, in double precision (FFTW) and rounded,
    with slot 0 already turned into DC and Nyquist as the entries do. */
std::vector<float> splitStepInput(const std::vector<float>& x, std::vector<double>& z)
{
    // z keeps the unrounded half-size DFT, including its original slot 0, for the caller to
    // compare with.
    z = complexDft(x, false);
    std::vector<float> data(z.begin(), z.end());
    // Z(0) holds the sum of the even samples as its real part and of the odd ones as its imaginary
    // part. For 1, 2, 3, 4 it is 4 + 6i, giving DC 10 and Nyquist -2. Both parts are read before
    // either slot is overwritten.
    const float a = data[0], b = data[1];
    data[0] = b + a;
    data[1] = a - b;
    return data;
}

TEST_P(SimdFftTransform, namedSplitAndMergeStepsMatchTheReferenceOnBothSidesOfTheTwoLevelSwitch)
{
    const Build& build = GetParam();
    const RealRoutines named = realRoutinesOf(build);
    // The last two orders straddle the change of table layout: 18 and 19 for AVX and SSE3, 20 and
    // 21 for SSE4.1.
    for (int order : {5, 6, 11, named.twoLevelFrom - 1, named.twoLevelFrom})
    {
        SCOPED_TRACE(std::string(build.name) + " order " + std::to_string(order));
        Plan plan(build, order);
        ASSERT_EQ(plan.initStatus, statusOk);
        const int n = plan.n, half = n / 2;
        const std::vector<float> x = randomSignal(n, 400u + static_cast<unsigned>(order));
        std::vector<double> z;
        std::vector<float> data = splitStepInput(x, z);
        EXPECT_EQ(named.postProcess(data.data(), half, 1, plan.record->realPostTwiddles), statusOk);
        EXPECT_LT(relativeError(data, referenceForward(x)), accuracyBound(order));

        // The merge step gives back 2 Z for bins 1 .. n/2-1 and leaves slot 0.
        const std::vector<float> spectrum = data;
        GuardedBlock merged(sizeof(float) * n);
        // A marker value in slot 0 shows whether the merge step writes there.
        merged.floats()[0] = merged.floats()[1] = -3.0f;
        EXPECT_EQ(named.preProcess(spectrum.data(), merged.floats(), half, -1,
                                   plan.record->realPreTwiddles),
                  statusOk);
        EXPECT_EQ(merged.floats()[0], -3.0f);
        EXPECT_EQ(merged.floats()[1], -3.0f);
        // Slot 0 is skipped, as the merge step does not produce it. The factor 2 fits the unscaled
        // convention: a half-size inverse of 2 Z yields N times the signal.
        std::vector<double> twiceZ(z.begin() + 2, z.end());
        for (double& v : twiceZ)
            v *= 2;
        EXPECT_LT(
            relativeError(std::vector<float>(merged.floats() + 2, merged.floats() + n), twiceZ),
            accuracyBound(order));
        EXPECT_TRUE(merged.guardsIntact());

        // In place, and 8 bytes past a 16-byte boundary, give the same bits.
        std::vector<float> inPlace = spectrum;
        named.preProcess(inPlace.data(), inPlace.data(), half, -1, plan.record->realPreTwiddles);
        // The comparison starts at slot 2 because slot 0 holds the spectrum's own values here and
        // the marker in merged.
        EXPECT_TRUE(bitIdentical({inPlace.begin() + 2, inPlace.end()},
                                 {merged.floats() + 2, merged.floats() + n}));
        GuardedBlock shifted(sizeof(float) * n, 8);
        // The input is built afresh because the first split step overwrote data in place.
        std::vector<float> input = splitStepInput(x, z);
        std::copy(input.begin(), input.end(), shifted.floats());
        named.postProcess(shifted.floats(), half, 1, plan.record->realPostTwiddles);
        EXPECT_TRUE(bitIdentical({shifted.floats(), shifted.floats() + n}, spectrum));
    }
}

TEST_P(SimdFftTransform, namedSplitStepOfThirtyTwoSamplesTurnsTheMiddleBinIntoItsConjugate)
{
    const Build& build = GetParam();
    const RealRoutines named = realRoutinesOf(build);
    Plan plan(build, 5);
    const std::vector<float> x = randomSignal(32, 5);
    std::vector<double> z;
    std::vector<float> data = splitStepInput(x, z);
    // With 16 complex values, bin 8 is its own mirror partner and its twiddle is -i, so the split
    // reduces to a conjugate. That needs no rounding, hence the exact comparisons.
    const float re = data[16], im = data[17];
    named.postProcess(data.data(), 16, 1, plan.record->realPostTwiddles);
    EXPECT_EQ(data[16], re);
    EXPECT_EQ(data[17], -im);
    // Fewer than 16 values have no split step: nothing changes.
    const std::vector<float> before = data;
    named.postProcess(data.data(), 8, 1, plan.record->realPostTwiddles);
    named.preProcess(before.data(), data.data(), 8, -1, plan.record->realPreTwiddles);
    EXPECT_TRUE(bitIdentical(data, before));
}

TEST_P(SimdFftTransform, namedSplitStepOfACosineAtTheEdgeBinsGivesHalfTheSize)
{
    const Build& build = GetParam();
    const RealRoutines named = realRoutinesOf(build);
    const int order = 10, n = 1 << order;
    Plan plan(build, order);
    // Bins 1 and 511 are mirror partners in the split (they add up to n/2 = 512), and bin 256 is
    // its own partner.
    for (int k0 : {1, n / 4, n / 2 - 1})
    {
        std::vector<float> x(n);
        for (int t = 0; t < n; ++t)
            x[t] = static_cast<float>(std::cos(2.0 * M_PI * double(k0) * t / n));
        std::vector<double> z;
        std::vector<float> data = splitStepInput(x, z);
        named.postProcess(data.data(), n / 2, 1, plan.record->realPostTwiddles);
        std::vector<double> want(n, 0.0);
        // A cosine with no phase shift has a purely real bin, 512 here, so the imaginary slot and
        // the other bins stay zero.
        want[2 * k0] = n / 2.0;
        EXPECT_LT(relativeError(data, want), accuracyBound(order)) << k0;
    }
}

// Only builds the processor can run are instantiated, so an unsupported one is left out instead of
// failing.
INSTANTIATE_TEST_SUITE_P(Builds, SimdFftTransform, testing::ValuesIn(builds()), buildName);

// The two SSE builds run the same butterflies; where their stage plans agree
// (half sizes 64, 2048 and 16384) their results agree bit for bit.
TEST(SimdFftAcrossBuilds, sseBuildsAgreeBitForBitWhereTheirPlansCoincide)
{
    // findBuild returns null for a build that cannot run, so this assertion has to precede the
    // dereference.
    ASSERT_FALSE(findBuild("Sse41") == nullptr)
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const Build& sse41 = *findBuild("Sse41");
    const Build& sse3 = *findBuild("Sse3");
    for (int order : {7, 12, 15})
    {
        Plan a(sse41, order), b(sse3, order);
        const std::vector<float> x = randomSignal(a.n, 300u + static_cast<unsigned>(order));
        const std::vector<float> fa = a.forward(x), fb = b.forward(x);
        EXPECT_TRUE(bitIdentical(fa, fb)) << "forward, order " << order;
        // Both builds invert the same spectrum, so a forward mismatch cannot carry over into this
        // check.
        EXPECT_TRUE(bitIdentical(a.inverse(fa), b.inverse(fa))) << "inverse, order " << order;
    }
    // Elsewhere they differ in rounding only.
    Plan a(sse41, 11), b(sse3, 11);
    const std::vector<float> x = randomSignal(a.n, 311);
    const std::vector<float> fa = a.forward(x), fb = b.forward(x);
    // This expects the stage plans to differ at order 11; if they came to coincide, the check
    // would fail although both results were right.
    EXPECT_FALSE(bitIdentical(fa, fb));
    EXPECT_LT(relativeError(fa, std::vector<double>(fb.begin(), fb.end())), accuracyBound(11));
}
} // namespace
