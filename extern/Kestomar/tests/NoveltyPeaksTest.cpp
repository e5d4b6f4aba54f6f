/*
 * Checks the way from a novelty curve to section boundaries, one step at a time and then as a
 * whole. pickPeaks turns a curve into normalised peaks, selectStrongestPeaks thins them out, and
 * collectBoundaryCandidates moves the survivors to downbeats and puts the first beat in front. The
 * helpers wrap these steps around plain vectors, so a test can chain them in that order. The first
 * two steps each return one value fewer than they receive, which the expected sizes take into
 * account. The smoothing and the recursive filter are compared with direct calculations in double
 * precision.
 */
#include "KestomarFeatSummary.h"
#include "KestomarPeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace orvkestomar;

namespace
{
// Half a second is a power of two, so the products with small beat indices are exact and the tests
// may compare times with EXPECT_EQ.
constexpr float beatPeriod = 0.5f;

float beatTimeOf(int i)
{
    return beatPeriod * static_cast<float>(i);
}

/** A one-column curve of the values, at the beat times 0, 0.5, 1, ... */
void makeCurve(FeatureMatrix& curve, const std::vector<float>& values)
{
    const int n = static_cast<int>(values.size());
    curve.init(n, n, 1);
    // Each value is a whole row of the one-column matrix, so the address of the element serves as
    // the row.
    for (int i = 0; i < n; ++i)
        curve.appendRow(&values[static_cast<size_t>(i)], beatTimeOf(i));
}

/** n values, 0 but at the listed (index, value) pairs. */
std::vector<float> sparse(size_t n, const std::vector<std::pair<int, float>>& values)
{
    std::vector<float> out(n, 0.0f);
    // Each index must lie below n. An expected curve is one shorter than its input, so its list
    // must not name the input's last position.
    for (const auto& v : values)
        out[static_cast<size_t>(v.first)] = v.second;
    return out;
}

// Reads the curve as getCount() consecutive floats from row 0, where index i is the value at beat
// i.
std::vector<float> valuesOf(const FeatureMatrix& curve)
{
    return std::vector<float>(curve.getRow(0), curve.getRow(0) + curve.getCount());
}

std::vector<float> pick(const std::vector<float>& novelty)
{
    FeatureMatrix input, peaks;
    makeCurve(input, novelty);
    // Set up for 8 although 64 values in give 63 out, so the result does not depend on the caller
    // sizing the output to the curve.
    peaks.init(8, 8, 1);
    pickPeaks(peaks, input, 32);
    return valuesOf(peaks);
}

std::vector<float> select(const std::vector<float>& peakValues)
{
    FeatureMatrix input, selected;
    makeCurve(input, peakValues);
    selected.init(8, 8, 1);
    selectStrongestPeaks(selected, input);
    return valuesOf(selected);
}

/** The entries' beat positions for a selected curve, downbeats and beats. */
struct Collected
{
    // The entry count includes the first beat, so a curve without usable peaks still gives 1.
    int count = 0;
    std::vector<int> positions;
    std::vector<float> scores;
    std::vector<float> times;
};

// The downbeats are beat indices held as floats, not seconds: 8 means beat 8, which lies at 4 s.
// The beat list may be longer than the curve, and a peak may move to a beat past the curve's end.
Collected collect(const std::vector<float>& selectedValues, const std::vector<float>& downbeats,
                  int numBeats)
{
    FeatureMatrix selected, entries;
    BoundaryCandidates candidates;
    makeCurve(selected, selectedValues);
    entries.init(4, 4, 1);
    candidates.init(4, 4, 1);
    std::vector<float> beatTimes;
    for (int i = 0; i < numBeats; ++i)
        beatTimes.push_back(beatTimeOf(i));
    Collected out;
    // An exception from this call leaves collect before the checks below, which is what the tests
    // for refused input wait for.
    out.count =
        collectBoundaryCandidates(entries, candidates, selected, downbeats.data(),
                                  static_cast<int>(downbeats.size()), beatTimes.data(), numBeats);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(entries.getCount(), out.count);
    EXPECT_EQ(candidates.getCount(), out.count);
    for (int i = 0; i < candidates.getCount(); ++i)
    {
        out.positions.push_back(candidates.getRow(0)[i]);
        out.scores.push_back(entries.getRow(0)[i]);
        out.times.push_back(entries.getTime(i));
        EXPECT_EQ(candidates.getTime(i), entries.getTime(i));
    }
    return out;
}

// With a downbeat on every beat a peak keeps its place: the change after peak 3 counts as 3.5,
// beats 3 and 4 are equally near, and the first listed wins.
std::vector<float> everyBeat(int numBeats)
{
    std::vector<float> downbeats;
    for (int i = 0; i < numBeats; ++i)
        downbeats.push_back(static_cast<float>(i));
    return downbeats;
}

/** The centred mean with the window shrinking at the ends, in double. */
std::vector<double> referenceSmooth(const std::vector<float>& x, int span)
{
    const int n = static_cast<int>(x.size());
    int w = std::min(span, n);
    // Makes the window odd so that it has a centre: 32 becomes 31 with 15 values on each side, 7
    // stays 7 with 3, and a curve of 2 values gets a window of 1.
    w = w - 1 + w % 2;
    const int h = (w - 1) / 2;
    std::vector<double> out(x.size());
    for (int i = 0; i < n; ++i)
    {
        // The radius shrinks on both sides at once, which keeps the mean centred. With h = 15,
        // index 2 averages the five values 0 to 4, and index 0 only itself.
        const int r = std::min({h, i, n - 1 - i});
        double sum = 0.0;
        for (int k = i - r; k <= i + r; ++k)
            sum += x[static_cast<size_t>(k)];
        out[static_cast<size_t>(i)] = sum / (2 * r + 1);
    }
    return out;
}
} // namespace

TEST(MovingAverageSmooth, equalsTheCentredMeanWithShrinkingEnds)
{
    // The fixed seed repeats the same values from run to run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    struct Case
    {
        // The lengths lie above, around and far below the span, down to a single value; 50 with 7
        // covers a span that is odd already.
        int n, span;
    } cases[] = {{64, 32}, {100, 32}, {1000, 32}, {33, 32}, {31, 32},
                 {10, 32}, {3, 32},   {2, 32},    {1, 32},  {50, 7}};
    for (const Case& c : cases)
    {
        std::vector<float> x(static_cast<size_t>(c.n));
        for (float& v : x)
            v = value(random);
        // The inputs are never negative, so an entry left unwritten keeps its -1 and fails the
        // comparison.
        std::vector<float> out(x.size(), -1.0f);
        movingAverageSmooth(out.data(), x.data(), c.n, c.span);
        const std::vector<double> expected = referenceSmooth(x, c.span);
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-6)
                << "n " << c.n << " span " << c.span << " at " << i;
        // At both ends the window holds one value, so the output must equal the input exactly,
        // with no rounding left over from a running sum.
        EXPECT_EQ(out.front(), x.front());
        EXPECT_EQ(out.back(), x.back());
    }
    float x = 1.0f, out = 0.0f;
    EXPECT_THROW(movingAverageSmooth(&out, &x, 1, 0), std::invalid_argument);
}

TEST(IirFilter, followsTheDifferenceEquationAcrossCalls)
{
    // y[k] = 0.5 x[k] + 0.25 x[k-1] - 0.5 y[k-1] + 0.125 y[k-2]
    const float b[3] = {0.5f, 0.25f, 0.0f};
    // The feedback coefficients carry the opposite sign in the equation: 0.5 becomes -0.5 y[k-1],
    // and -0.125 becomes +0.125 y[k-2].
    const float a[3] = {1.0f, 0.5f, -0.125f};
    std::vector<float> x = {1, 0, 0, 2, -1, 0.5f, 3, 0, 0, 1};
    std::vector<float> y(x.size());
    float state[2] = {0, 0};
    iirFilter(x.data(), 4, b, a, 2, state, y.data());
    // Continues with the state the first call left. y[4] needs x[3] = 2 and the earlier outputs
    // and comes to about -0.477; from a cleared state it would be -0.5.
    iirFilter(x.data() + 4, 6, b, a, 2, state, y.data() + 4);

    double y1 = 0, y2 = 0, x1 = 0;
    for (size_t k = 0; k < x.size(); ++k)
    {
        const double expected = 0.5 * x[k] + 0.25 * x1 - 0.5 * y1 + 0.125 * y2;
        EXPECT_NEAR(y[k], expected, 1e-6) << k;
        // y2 must take the old y1 before y1 is overwritten, or both delays would hold the same
        // output.
        y2 = y1;
        y1 = expected;
        x1 = x[k];
    }
}

// The values are squared and then scaled so that the strongest peak is 1: peaks of 2 and 1 become
// 4 and 1, hence 1 and 0.25. In the case just above the threshold, 1, 4 and 0.81 give a doubled
// mean of about 3.87, which 4 exceeds.
TEST(PickPeaks, keepsOnlyStrictMaximaAboveTwiceTheLocalMean)
{
    // 64 values (the least an analysis uses); what is not listed is 0.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> novelty;
        std::vector<std::pair<int, float>> peaks; // the non-zero peak values
    } cases[] = {
        {"never positive", {{3, -1.0f}, {10, -2.0f}, {40, -0.5f}}, {}},
        {"all zero", {}, {}},
        {"a plateau", {{20, 3.0f}, {21, 3.0f}}, {}},
        // 1, 2, 1 squared is 1, 4, 1: the mean of 6 / 3 doubled is exactly 4.
        {"equal to the threshold", {{0, 1.0f}, {1, 2.0f}, {2, 1.0f}}, {}},
        {"just above the threshold", {{0, 1.0f}, {1, 2.0f}, {2, 0.9f}}, {{1, 1.0f}}},
        {"first and last never", {{0, 5.0f}, {63, 5.0f}}, {}},
        {"two peaks", {{20, 2.0f}, {40, 1.0f}}, {{20, 1.0f}, {40, 0.25f}}},
        {"NaN counts as 0", {{20, 2.0f}, {21, NAN}}, {{20, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> peaks = pick(sparse(64, c.novelty));
        // Fatal, because the loop below indexes the 63 expected values by the size of the result.
        ASSERT_EQ(peaks.size(), 63u) << c.what;
        const std::vector<float> expected = sparse(63, c.peaks);
        for (size_t i = 0; i < peaks.size(); ++i)
            EXPECT_NEAR(peaks[i], expected[i], 1e-6f) << c.what << " at " << i;
    }
}

TEST(PickPeaks, theStrongestIsOneAndTheLastPositionIsDropped)
{
    // The background is positive here, so the threshold is not zero between the peaks. Squared,
    // the two peaks are 4 and 2.25, so the second must come out between 0 and 1.
    std::vector<float> novelty(70, 0.1f);
    novelty[30] = 2.0f;
    novelty[50] = 1.5f;
    FeatureMatrix input, peaks;
    makeCurve(input, novelty);
    peaks.init(70, 70, 1);
    pickPeaks(peaks, input, 32);
    ASSERT_EQ(peaks.getCount(), 69);
    EXPECT_NEAR(peaks.getRow(0)[30], 1.0f, 1e-6f);
    EXPECT_GT(peaks.getRow(0)[50], 0.0f);
    EXPECT_LT(peaks.getRow(0)[50], 1.0f);
    // The positions that remain keep the times of the input curve.
    for (int i = 0; i < 69; ++i)
        EXPECT_EQ(peaks.getTime(i), beatTimeOf(i));
}

// The last position competes before it is dropped. With peaks at 29, 24 and 23, the one at 29
// clears 24, five away, but not 23, six away; 24 is then gone and cannot clear 23.
TEST(SelectStrongestPeaks, keepsPeaksOnlyMoreThanTheGuardApart)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> peaks;
        std::vector<std::pair<int, float>> selected;
    } cases[] = {
        {"five apart: the stronger only", {{10, 0.5f}, {15, 1.0f}}, {{15, 1.0f}}},
        {"six apart: both", {{10, 0.5f}, {16, 1.0f}}, {{10, 0.5f}, {16, 1.0f}}},
        {"a tie goes to the first", {{10, 1.0f}, {12, 1.0f}}, {{10, 1.0f}}},
        {"the last position is dropped", {{29, 1.0f}, {10, 0.5f}}, {{10, 0.5f}}},
        {"the last position clears once", {{29, 1.0f}, {24, 0.5f}, {23, 0.25f}}, {{23, 0.25f}}},
        {"at index 0 stays", {{0, 0.5f}, {20, 1.0f}}, {{0, 0.5f}, {20, 1.0f}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> selected = select(sparse(30, c.peaks));
        ASSERT_EQ(selected.size(), 29u) << c.what;
        // An exact comparison holds because the surviving peaks keep their values; they are not
        // scaled again.
        EXPECT_EQ(selected, sparse(29, c.selected)) << c.what;
    }
}

TEST(BoundaryCandidates, neverPositiveNoveltyGivesOnlyTheFirstBeat)
{
    std::vector<float> novelty(64, -0.25f);
    // The curve shrinks from 64 to 63 to 62 values on the way, all of them zero after the first
    // step.
    const Collected out = collect(select(pick(novelty)), everyBeat(81), 81);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.positions[0], 0);
    // The first beat has no peak behind it and gets the minimum score.
    EXPECT_EQ(out.scores[0], 0.001f);
    EXPECT_EQ(out.times[0], 0.0f);
}

TEST(BoundaryCandidates, moreThanFiftyPeaksGiveFiftyOneEntries)
{
    // 60 peaks six beats apart, each stronger than the one before.
    std::vector<float> peaks(400, 0.0f);
    // Six beats is the smallest distance at which neighbouring peaks both survive the selection,
    // so all 60 reach the limit of fifty.
    for (int k = 0; k < 60; ++k)
        peaks[static_cast<size_t>(6 + 6 * k)] = 0.01f * static_cast<float>(k + 1);
    const Collected out = collect(select(peaks), everyBeat(400), 400);
    ASSERT_EQ(out.count, 51);
    EXPECT_EQ(out.positions[0], 0);
    // The ten weakest (beats 6 .. 60) are left out; the others keep their beat.
    for (int i = 1; i < 51; ++i)
    {
        EXPECT_EQ(out.positions[static_cast<size_t>(i)], 6 + 6 * (i + 9)) << i;
        EXPECT_EQ(out.times[static_cast<size_t>(i)], beatTimeOf(6 + 6 * (i + 9)));
    }
}

// The change lies half a beat after the peak, at 7.5 for peak 7. That is why downbeats 7 and 8
// tie, and the order of the list then decides.
TEST(BoundaryCandidates, eachPeakMovesToTheDownbeatNearestItsChange)
{
    struct Case
    {
        const char* what;
        int peak;
        std::vector<float> downbeats;
        int position;
    } cases[] = {
        {"4 and 8: the later is nearer to 7.5", 7, {4, 8}, 8},
        {"7 and 8: a tie goes to the first", 7, {7, 8}, 7},
        {"8 and 7: a tie goes to the first listed", 7, {8, 7}, 8},
        {"beyond the curve: the beat list's time", 7, {0, 11}, 11},
        {"no downbeat: left at the change", 7, {}, 7},
        {"no downbeat, first value", 1, {}, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<float> selected(10, 0.0f);
        selected[static_cast<size_t>(c.peak)] = 0.5f;
        // Twelve beats against ten curve values: downbeat 11 has no time in the curve, so its 5.5
        // s must come from the beat list.
        const Collected out = collect(selected, c.downbeats, 12);
        ASSERT_EQ(out.count, 2) << c.what;
        EXPECT_EQ(out.positions, (std::vector<int>{0, c.position})) << c.what;
        EXPECT_EQ(out.scores[1], 0.5f) << c.what;
        EXPECT_EQ(out.times[1], beatTimeOf(c.position)) << c.what;
    }
}

TEST(BoundaryCandidates, scoresMustExceedTheMinimum)
{
    // 0.001 itself is left out and 0.0011 is kept, since a score has to be greater than the
    // minimum.
    const std::vector<float> selected = {0.0f, 0.001f, 0.0f, 0.0011f, 0.0f, 1.0f, 0.0f};
    const Collected out = collect(selected, everyBeat(7), 7);
    EXPECT_EQ(out.positions, (std::vector<int>{0, 3, 5}));
}

// A downbeat past the last beat, before the first or not a number is refused, and so is an empty
// beat list even without downbeats.
TEST(BoundaryCandidates, refusesDownbeatsOutsideTheBeats)
{
    const std::vector<float> selected = {0.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_THROW(collect(selected, {20.0f}, 12), std::invalid_argument);
    EXPECT_THROW(collect(selected, {-3.0f}, 12), std::invalid_argument);
    EXPECT_THROW(collect(selected, {NAN}, 12), std::invalid_argument);
    EXPECT_THROW(collect(selected, {}, 0), std::invalid_argument);
}

TEST(Novelty, peaksAtTheChangesOfASyntheticBeatSequence)
{
    // One frame per beat; the features change every 32 beats, with a little
    // beat-to-beat variation inside each block.
    constexpr int numBeats = 224, blockLength = 32, numFeatures = 28;
    std::mt19937 random(17);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    FeatureMatrix frames;
    frames.init(2000, 2000, numFeatures);
    std::vector<float> block(numFeatures), row(numFeatures);
    for (int i = 0; i < numBeats; ++i)
    {
        // Draws a new feature vector at beats 0, 32, ... 192, which makes seven blocks and six
        // changes.
        if (i % blockLength == 0)
            for (float& v : block)
                v = gauss(random);
        for (int d = 0; d < numFeatures; ++d)
            row[static_cast<size_t>(d)] = block[static_cast<size_t>(d)] + 0.1f * gauss(random);
        frames.appendRow(row.data(), beatTimeOf(i));
    }
    CTBuffer<float> beatTimes;
    beatTimes.allocate(1, numBeats);
    for (int i = 0; i < numBeats; ++i)
        beatTimes.getRow(0)[i] = beatTimeOf(i);

    KestomarFeatSummary summary(KestomarFeatSummary::lagMode, 32, 2.5f);
    summary.computeBeatFeatures(frames, beatTimes, true);
    const int length = summary.getNoveltyLength();
    // Fatal, because the search below reads up to index 204 and relies on the 207 values.
    ASSERT_EQ(length, numBeats - 17);
    FeatureMatrix novelty, peaks, selected, entries;
    novelty.init(length, length, 1);
    summary.computeNovelty(novelty);

    // Every change the novelty reaches; the one at 192 is seen through a
    // window whose later beats have no distances (the lag matrix stops a kernel
    // before the end).
    const std::vector<int> changes = {32, 64, 96, 128, 160, 192};
    const float* v = novelty.getRow(0);
    for (int c : changes)
    {
        // Searches 12 beats to each side, less than half a block, so a neighbouring change cannot
        // fall inside the window.
        const int peak = static_cast<int>(std::max_element(v + c - 12, v + c + 13) - v);
        EXPECT_NEAR(peak, c, 1) << "change at " << c;
    }

    peaks.init(length, length, 1);
    pickPeaks(peaks, novelty, 32);
    selected.init(length, length, 1);
    selectStrongestPeaks(selected, peaks);
    std::vector<int> found;
    // The same minimum that a score has to exceed to become a boundary candidate.
    for (int i = 0; i < selected.getCount(); ++i)
        if (selected.getRow(0)[i] > 0.001f)
            found.push_back(i);
    ASSERT_EQ(found.size(), changes.size());
    for (size_t k = 0; k < changes.size(); ++k)
        EXPECT_NEAR(found[k], changes[k], 1) << "peak " << k;

    // With a downbeat every four beats the peaks land on the changes.
    std::vector<float> downbeats;
    // One beat of error is absorbed here: peaks at 31, 32 and 33 stand for changes at 31.5, 32.5
    // and 33.5, and downbeat 32 is the nearest to all three.
    for (int i = 0; i < numBeats; i += 4)
        downbeats.push_back(static_cast<float>(i));
    BoundaryCandidates candidates;
    entries.init(length, length, 1);
    candidates.init(length, length, 1);
    const int count = collectBoundaryCandidates(entries, candidates, selected, downbeats.data(),
                                                static_cast<int>(downbeats.size()),
                                                beatTimes.getRow(0), numBeats);
    ASSERT_EQ(count, 1 + static_cast<int>(changes.size()));
    // Entry 0 is the first beat, so the changes start at entry 1.
    for (size_t k = 0; k < changes.size(); ++k)
        EXPECT_EQ(candidates.getRow(0)[k + 1], changes[k]);
}
