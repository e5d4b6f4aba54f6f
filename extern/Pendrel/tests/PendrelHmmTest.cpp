#include "PendrelHmm.h"
#include "PendrelBeatList.h"
#include "PendrelTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

using namespace orvale;
using pendreltest::everyNth;
using pendreltest::framesOf;
using pendreltest::makeActivations;

namespace
{

pendreltest::LogGridDecoder& decoder()
{
    return pendreltest::LogGridDecoder::shared();
}

const PendrelState& stateAt(const Vector<int>& path, std::uint64_t f)
{
    return decoder().space.viewStates()[static_cast<std::size_t>(path[f])];
}

/** Every step of the path is a transition of the model. */
void expectLegalPath(const Vector<int>& path)
{
    const PendrelTransitionModel& model = decoder().transitions;
    for (std::uint64_t f = 0; f < path.size(); ++f)
    {
        ASSERT_GE(path[f], 0);
        ASSERT_LT(path[f], model.getNumStates());
        if (f == 0)
            continue;
        bool legal = false;
        for (const int p : model.getPreviousStates(path[f]))
            legal = legal || p == path[f - 1];
        ASSERT_TRUE(legal) << "frame " << f;
    }
}

/** Each expected frame has a decoded one within tolerance and vice versa. */
void expectFramesMatch(const std::vector<int>& decoded, const std::vector<int>& expected,
                       int tolerance)
{
    ASSERT_EQ(decoded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_LE(std::abs(decoded[i] - expected[i]), tolerance) << "beat " << i;
}

} // namespace

TEST(PendrelHmm, followsBeatsAndDownbeatsInFourFour)
{
    // 120 BPM: a beat every 50 frames, a downbeat every 200. The grid has 49
    // and 51 frames but not 50, so the decoder alternates between them
    // (51, 51, 49, 49, ...) and lands every beat within one frame.
    const int numFrames = 3000;
    const std::vector<int> beats = everyNth(30, 50, numFrames);
    const std::vector<int> downbeats = everyNth(30, 200, numFrames);
    const Vector<float> activations = makeActivations(numFrames, beats, downbeats, 1);

    Vector<int> path;
    decoder().hmm.decode(activations, path);
    ASSERT_EQ(path.size(), static_cast<std::uint64_t>(numFrames));
    expectLegalPath(path);

    expectFramesMatch(framesOf(decoder().space, path, false), beats, 1);
    expectFramesMatch(framesOf(decoder().space, path, true), downbeats, 1);
    for (const int d : framesOf(decoder().space, path, true))
        EXPECT_EQ(stateAt(path, static_cast<std::uint64_t>(d)).beatsPerBar, 4);

    // The beat list counts 1 2 3 4 from the first downbeat.
    std::vector<PendrelBeat> list;
    buildBeatList(decoder().space.getBeatTimes(path), decoder().space.getDownbeatTimes(path), list);
    ASSERT_EQ(list.size(), beats.size());
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].beatInBar, static_cast<int>(i % 4) + 1);
        EXPECT_EQ(list[i].beatsInBar, 4);
    }
}

TEST(PendrelHmm, picksBarsOfThreeForAThreeFourPattern)
{
    const int numFrames = 2400;
    const std::vector<int> beats = everyNth(10, 60, numFrames); // 100 BPM
    const std::vector<int> downbeats = everyNth(130, 180, numFrames);
    const Vector<float> activations = makeActivations(numFrames, beats, downbeats, 2);

    Vector<int> path;
    decoder().hmm.decode(activations, path);
    expectLegalPath(path);
    expectFramesMatch(framesOf(decoder().space, path, false), beats, 0);
    expectFramesMatch(framesOf(decoder().space, path, true), downbeats, 0);
    for (std::uint64_t f = 0; f < path.size(); ++f)
        ASSERT_EQ(stateAt(path, f).beatsPerBar, 3) << f;
}

// A jump from 60 to 43 frames per beat weighs exp(-180 * |43/60 - 1|), about
// e^-51. When the tempo rises, a chain of smaller steps costs at least as much
// (the sum of 1 - n/n' over the steps is never below 1 - 43/60) and misses
// beats on the way, so the decoder takes the jump at once: the first beat
// after the change is already on its spike (0 beats to settle), and it then
// settles on 43 frames with a step to 42 to follow 42.86.
TEST(PendrelHmm, followsATempoChangeAfterAFewBeats)
{
    const int numFrames = 3000;
    std::vector<int> beats = everyNth(20, 60, 1500); // 100 BPM up to frame 1460
    const int change = beats.back();
    for (int k = 1;; ++k)
    {
        const int f = change + static_cast<int>(std::lround(k * 60000.0 / 140.0 / 10.0));
        if (f >= numFrames)
            break;
        beats.push_back(f);
    }
    std::vector<int> downbeats;
    for (std::size_t i = 0; i < beats.size(); i += 4)
        downbeats.push_back(beats[i]);
    const Vector<float> activations = makeActivations(numFrames, beats, downbeats, 3);

    Vector<int> path;
    decoder().hmm.decode(activations, path);
    expectLegalPath(path);
    const std::vector<int> decoded = framesOf(decoder().space, path, false);

    // Before the change every beat is on its spike.
    std::size_t changeBeat = 0;
    while (beats[changeBeat] != change)
        ++changeBeat;
    for (std::size_t i = 0; i <= changeBeat; ++i)
    {
        bool found = false;
        for (const int d : decoded)
            found = found || d == beats[i];
        EXPECT_TRUE(found) << "beat " << i;
    }

    // After it, count the beats until every later spike has a decoded beat
    // within one frame.
    std::size_t settled = beats.size();
    for (std::size_t i = beats.size(); i-- > changeBeat;)
    {
        bool found = false;
        for (const int d : decoded)
            found = found || std::abs(d - beats[i]) <= 1;
        if (!found)
            break;
        settled = i;
    }
    const std::size_t beatsToSettle = settled - changeBeat;
    EXPECT_EQ(beatsToSettle, 0u);
}

namespace
{

/** Straightforward Viterbi in double precision and the log domain, state by
    state, with the observation scores taken from the activations directly. */
std::vector<int> referencePath(VectorView<const float> activations)
{
    const PendrelTransitionModel& model = decoder().transitions;
    const std::vector<PendrelState>& states = decoder().space.viewStates();
    const std::size_t numFrames = activations.size() / 3;
    const std::size_t numStates = states.size();

    std::vector<double> prev(numStates, 0.0);
    std::vector<double> cur(numStates);
    std::vector<int> back(numFrames * numStates);
    for (std::size_t f = 0; f < numFrames; ++f)
    {
        const double beat = std::log(static_cast<double>(activations[f * 3]));
        const double downbeat = std::log(static_cast<double>(activations[f * 3 + 1]));
        const double other = std::log(static_cast<double>(activations[f * 3 + 2]) / 39.0);
        for (std::size_t i = 0; i < numStates; ++i)
        {
            const int first = model.getOffsets()[i];
            const VectorView<const int> previous = model.getPreviousStates(static_cast<int>(i));
            double best = -std::numeric_limits<double>::infinity();
            int bestState = previous[0];
            for (std::uint64_t k = 0; k < previous.size(); ++k)
            {
                const double w =
                    previous.size() == 1
                        ? 0.0
                        : std::log(static_cast<double>(model.getProbabilities()[first + k]));
                const double v = prev[static_cast<std::size_t>(previous[k])] + w;
                if (v > best)
                {
                    best = v;
                    bestState = previous[k];
                }
            }
            const PendrelState& s = states[i];
            cur[i] = best + (s.isDownbeat ? downbeat : (s.isBeat ? beat : other));
            back[f * numStates + i] = bestState;
        }
        prev.swap(cur);
    }

    std::vector<int> path(numFrames);
    int state = static_cast<int>(std::max_element(prev.begin(), prev.end()) - prev.begin());
    for (std::size_t f = numFrames; f-- > 0;)
    {
        path[f] = state;
        state = back[f * numStates + static_cast<std::size_t>(state)];
    }
    return path;
}

std::vector<int> toStd(const Vector<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

} // namespace

TEST(PendrelHmm, fastAndGeneralFormsMatchDoublePrecisionReference)
{
    const int numFrames = 400;
    const Vector<float> activations =
        makeActivations(numFrames, everyNth(15, 45, numFrames), everyNth(60, 135, numFrames), 4);
    const std::vector<int> expected = referencePath(activations);

    Vector<int> fast;
    Vector<int> general;
    decoder().hmm.decodeSorted(activations, fast);
    decoder().hmm.decodeGeneral(activations, general);
    EXPECT_EQ(toStd(fast), expected);
    EXPECT_EQ(toStd(general), expected);
}

TEST(PendrelHmm, fastAndGeneralFormsAgreeOnRandomActivations)
{
    for (const unsigned seed : {11u, 12u, 13u})
    {
        const Vector<float> activations = pendreltest::makeRandomActivations(300, seed);
        Vector<int> fast;
        Vector<int> general;
        decoder().hmm.decodeSorted(activations, fast);
        decoder().hmm.decodeGeneral(activations, general);
        ASSERT_EQ(fast.size(), 300u);
        EXPECT_EQ(toStd(fast), toStd(general)) << "seed " << seed;
        expectLegalPath(fast);
    }
}

TEST(PendrelHmm, pathHasOneStatePerFrame)
{
    Vector<int> path;
    for (const std::uint64_t frames : {0u, 1u, 2u, 7u})
    {
        const Vector<float> activations = pendreltest::makeRandomActivations(frames, 5);
        decoder().hmm.decode(activations, path);
        EXPECT_EQ(path.size(), frames);
        decoder().hmm.decodeGeneral(activations, path);
        EXPECT_EQ(path.size(), frames);
    }

    std::vector<float> ragged(7, 0.3f);
    EXPECT_THROW(decoder().hmm.decode(VectorView<const float>(ragged.data(), ragged.size()), path),
                 std::invalid_argument);
}

TEST(PendrelHmm, tiesGoToTheLowestStateAndTheFirstPredecessor)
{
    // One frame of equal activations: every beat state scores 1/3, above the
    // downbeats (0.95/3) and the others (1/117); the lowest one is state 96.
    std::vector<float> equal(3, 1.0f / 3.0f);
    const VectorView<const float> oneFrame(equal.data(), equal.size());
    Vector<int> path;
    decoder().hmm.decodeSorted(oneFrame, path);
    EXPECT_EQ(toStd(path), std::vector<int>{96});
    decoder().hmm.decodeGeneral(oneFrame, path);
    EXPECT_EQ(toStd(path), std::vector<int>{96});

    // Without a tempo penalty every predecessor of a beat weighs 1 and those of
    // a downbeat in the same bar 0.95: the first of them wins.
    const PendrelTransitionModel flat(decoder().space, 0.0f, 0.95f);
    PendrelHmm hmm(flat, decoder().observations);
    for (const bool fastForm : {true, false})
    {
        if (fastForm)
            hmm.decodeSorted(oneFrame, path);
        else
            hmm.decodeGeneral(oneFrame, path);
        for (int i = 0; i < 336; ++i)
        {
            const PendrelState& s = decoder().space.viewStates()[static_cast<std::size_t>(i)];
            const std::uint64_t first = s.isDownbeat && s.beatsPerBar == 4 ? 48 : 0;
            EXPECT_EQ(hmm.getBackPointers().predecessorOf(i, 0), flat.getPreviousStates(i)[first])
                << i;
        }
    }
}

TEST(PendrelHmm, firstFrameKeepsTempoAndMeter)
{
    const Vector<float> activations = pendreltest::makeRandomActivations(1, 6);
    Vector<int> path;
    decoder().hmm.decode(activations, path);
    const PendrelBackPointers& pointers = decoder().hmm.getBackPointers();
    const std::vector<PendrelState>& states = decoder().space.viewStates();
    for (int i = 0; i < 336; ++i)
    {
        const PendrelState& s = states[static_cast<std::size_t>(i)];
        const PendrelState& p = states[static_cast<std::size_t>(pointers.predecessorOf(i, 0))];
        EXPECT_EQ(p.beatsPerBar, s.beatsPerBar) << i;
        EXPECT_EQ(p.inverseInterval, s.inverseInterval) << i;
        EXPECT_NEAR(p.position, (s.isDownbeat ? s.beatsPerBar : s.position) - s.inverseInterval,
                    1e-5)
            << i;
    }
}

TEST(PendrelHmm, backPointersOnlyForStatesWithSeveralPredecessors)
{
    const PendrelBackPointers& pointers = decoder().hmm.getBackPointers();
    EXPECT_EQ(pointers.getSlotCount(), 336);
    EXPECT_EQ(pointers.bytesPerFrame(), 336u * sizeof(std::uint16_t) + 1u);
    EXPECT_EQ(pointers.slotOf(0), 0);
    EXPECT_EQ(pointers.slotOf(335), 335);
    EXPECT_EQ(pointers.slotOf(336), -1);
    EXPECT_TRUE(pointers.hasSinglePredecessor(18577));
    EXPECT_TRUE(decoder().hmm.canDecodeSorted());
}

TEST(PendrelObservationModel, scoresActivationsAndKeepsThemAboveTheFloor)
{
    const PendrelObservationModel& model = decoder().observations;
    EXPECT_EQ(model.getNoBeatScale(), 1.0f / 39.0f);
    const float floor = PendrelObservationModel::observationFloor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const std::vector<float> activations = {
        0.2f,  0.3f,  0.5f, // ordinary: passed through, no-beat scaled
        1e-7f, 1e-9f, 1.0f, // small but ordinary
        1.0f,  0.0f,  0.0f, // saturated
        nan,   -1.0f, inf,  // broken
    };
    const Vector<float> rows =
        model.getObservationProbabilities({activations.data(), activations.size()});
    const std::vector<float> expected = {
        0.2f,  0.3f,  0.5f * (1.0f / 39.0f), //
        1e-7f, 1e-9f, 1.0f / 39.0f,          //
        1.0f,  floor, floor,                 //
        floor, floor, 1.0f / 39.0f,          //
    };
    EXPECT_EQ(std::vector<float>(rows.begin(), rows.end()), expected);

    const std::vector<int> classes(model.getStateClasses().begin(), model.getStateClasses().end());
    EXPECT_EQ(classes[0], PendrelObservationModel::downbeatClass);
    EXPECT_EQ(classes[96], PendrelObservationModel::beatClass);
    EXPECT_EQ(classes[336], PendrelObservationModel::noBeatClass);
    EXPECT_THROW(PendrelObservationModel(decoder().space, 1.0f), std::invalid_argument);
}

// A sharper split of a beat frame between beat and downbeat: s = beat + downbeat
// is kept and shared as s * (1 - q)^k and s * q^k with q = downbeat / s, checked
// against the same formula in double precision (std::pow: a tolerance, not bits).
TEST(PendrelObservationModel, sharpensTheSplitBetweenBeatAndDownbeat)
{
    const float floor = PendrelObservationModel::observationFloor;
    struct Case
    {
        float contrast, beat, downbeat, noBeat;
    };
    const Case cases[] = {
        {2.0f, 0.2f, 0.3f, 0.5f},   // unsure: both lose weight
        {2.0f, 0.05f, 0.75f, 0.2f}, // clearly a downbeat: keeps nearly all
        {2.0f, 0.4f, 0.01f, 0.59f}, // clearly a beat
        {3.0f, 0.3f, 0.1f, 0.6f},   //
        {0.5f, 0.3f, 0.1f, 0.6f},   // below 1: a softer split
        {2.0f, 0.0f, 0.0f, 1.0f},   // no beat evidence: floored as before
        {2.0f, 0.0f, 0.6f, 0.4f},   // all of it on one class
        {2.0f, 1e-30f, 0.0f, 1.0f}, // below the floor
    };
    for (const Case& c : cases)
    {
        const PendrelObservationModel model(decoder().space, 40.0f, c.contrast);
        EXPECT_EQ(model.getDownbeatContrast(), c.contrast);
        const std::vector<float> activations = {c.beat, c.downbeat, c.noBeat};
        const Vector<float> rows =
            model.getObservationProbabilities({activations.data(), activations.size()});
        const double sum = static_cast<double>(c.beat) + static_cast<double>(c.downbeat);
        const double share = sum > 0.0 ? c.downbeat / sum : 0.0;
        const double beat = sum * std::pow(1.0 - share, static_cast<double>(c.contrast));
        const double downbeat = sum * std::pow(share, static_cast<double>(c.contrast));
        const auto expected = [floor](double v) { return std::max(v, static_cast<double>(floor)); };
        EXPECT_NEAR(rows[0], expected(beat), 1e-6 * expected(beat)) << c.beat << " " << c.downbeat;
        EXPECT_NEAR(rows[1], expected(downbeat), 1e-6 * expected(downbeat))
            << c.beat << " " << c.downbeat;
        EXPECT_EQ(rows[2], c.noBeat * (1.0f / 39.0f));
    }

    // Contrast 1 is the network's own split, bit for bit.
    const PendrelObservationModel plain(decoder().space, 40.0f, 1.0f);
    const std::vector<float> row = {0.2f, 0.3f, 0.5f};
    const Vector<float> plainRows = plain.getObservationProbabilities({row.data(), row.size()});
    EXPECT_EQ(plainRows[0], 0.2f);
    EXPECT_EQ(plainRows[1], 0.3f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float bad : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()})
        EXPECT_THROW(PendrelObservationModel(decoder().space, 40.0f, bad), std::invalid_argument);
}

// Saturated network rows (all weight on one class) make whole classes of
// states score 0; a few in a row, or NaN rows, used to zero every score and
// turn the rest of the decode into NaN. The decoder now keeps going and stays
// on the beats around the damage.
TEST(PendrelHmm, saturatedAndNaNRowsLeaveAMeaningfulPath)
{
    const int numFrames = 1200;
    const std::vector<int> beats = everyNth(20, 60, numFrames);
    const std::vector<int> downbeats = everyNth(20, 240, numFrames);
    Vector<float> activations = makeActivations(numFrames, beats, downbeats, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::uint64_t f = 400; f < 410; ++f)
    {
        activations[f * 3] = 1.0f;
        activations[f * 3 + 1] = 0.0f;
        activations[f * 3 + 2] = 0.0f;
    }
    for (std::uint64_t f = 700; f < 706; ++f)
    {
        for (std::uint64_t c = 0; c < 3; ++c)
            activations[f * 3 + c] = nan;
    }

    Vector<int> fast;
    Vector<int> general;
    decoder().hmm.decodeSorted(activations, fast);
    decoder().hmm.setKeepHistory(true);
    decoder().hmm.decodeGeneral(activations, general);
    EXPECT_FALSE(decoder().hmm.getKeepHistory());
    for (const float score : decoder().hmm.getScoreHistory())
        ASSERT_TRUE(std::isfinite(score));

    EXPECT_EQ(toStd(fast), toStd(general));
    expectLegalPath(fast);

    // Away from the damaged frames every beat is found where it was put.
    std::vector<int> cleanBeats;
    std::vector<int> decodedClean;
    for (const int b : beats)
    {
        if (b < 380 || b > 740)
            cleanBeats.push_back(b);
    }
    for (const int d : framesOf(decoder().space, fast, false))
    {
        if (d < 380 || d > 740)
            decodedClean.push_back(d);
    }
    expectFramesMatch(decodedClean, cleanBeats, 1);
}
