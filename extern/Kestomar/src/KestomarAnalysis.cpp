#include "Kestomar.h"
#include "KestomarFeatSummary.h"
#include "KestomarLabels.h"
#include "KestomarNovelty.h"
#include "KestomarPeaks.h"

#include "Kestomar/BeatSourceIf.h"
#include "VectorFft/ScopedFlushDenormals.h"

#include <cmath>
#include <cstring>

namespace orvkestomar
{

namespace
{
constexpr int kernelSize = 32;
constexpr float kernelWidth = 2.5f;
/** The smoothing of the peak picking spans two kernels: fewer novelty values
    than that give no meaningful threshold. */
constexpr int minNoveltyValues = 2 * kernelSize;
constexpr int minPeakValues = 6;
constexpr int maxPeaks = 50;
constexpr int peakGuard = 5;
constexpr float minPeakScore = 0.001f;
} // namespace

KestomarStatus Kestomar::analyse(int limit)
{
    return analyseWithTracker(nullptr, false, limit);
}

KestomarStatus Kestomar::analyseBeats(const std::vector<orvale::PendrelBeat>& beats, int limit)
{
    // The caller's floating-point mode comes back on return; ours has no subnormals.
    const ScopedFlushDenormals floatMode;
    if (limit > 0)
        entryLimit = limit;
    if (!featuresComplete)
        return KestomarStatusCode::featuresIncomplete;

    // The caller's beats carry no phase; the beats per bar stay as they are.
    beatPhase = -1;
    analyseSections(beats);
    return KestomarStatusCode::ok;
}

KestomarStatus Kestomar::analyseWithTracker(BeatSourceIf* source, bool trustSourcePhase, int limit)
{
    // The beat source's calls run in this mode too.
    const ScopedFlushDenormals floatMode;
    if (limit > 0)
        entryLimit = limit;
    if (!featuresComplete)
        return KestomarStatusCode::featuresIncomplete;
    beatSource = source;

    const int numSourceBeats = source != nullptr ? source->getNumBeats() : 0;
    if (numSourceBeats > 0)
    {
        const int sourceBeatsPerBar = source->getBeatsPerBar();
        if (sourceBeatsPerBar < 0)
            return KestomarStatusCode::invalidArgument;
        if (sourceBeatsPerBar == 0)
        {
            beatsPerBar = 0;
            return KestomarStatusCode::zeroBeatsPerBar;
        }
        // A phase outside the beats would make the grid read before or past
        // the beat times.
        const int sourcePhase = source->getPhase();
        if (sourcePhase < 0 || sourcePhase >= numSourceBeats)
            return KestomarStatusCode::invalidArgument;

        sourceBeatCount = numSourceBeats;
        beatsPerBar = sourceBeatsPerBar < 6 ? 2 * sourceBeatsPerBar : sourceBeatsPerBar / 2;
        beatPhase = sourcePhase;
        sourceBeatTimes.allocate(1, numSourceBeats);
        for (int i = 0; i < numSourceBeats; ++i)
            sourceBeatTimes.getRow(0)[i] = source->getBeatTime(i, 0);
    }
    else
    {
        // No source: every feature frame is a beat and a downbeat.
        sourceBeatCount = frames.getCount();
        sourceBeatTimes.allocate(1, sourceBeatCount);
        if (sourceBeatCount > 0)
            std::memcpy(sourceBeatTimes.getRow(0), frames.getTimes(),
                        sizeof(float) * static_cast<size_t>(sourceBeatCount));
        beatsPerBar = 1;
        beatPhase = 0;
        trustSourcePhase = false;
    }

    if (!trustSourcePhase)
    {
        // The bar starts where the novelty of the source beats, taken every
        // beats-per-bar beats, is highest.
        phaseSummary.reset(
            new KestomarFeatSummary(KestomarFeatSummary::lagMode, kernelSize, kernelWidth));
        phaseSummary->computeBeatFeatures(frames, sourceBeatTimes, false);
        const int length = phaseSummary->getNoveltyLength();
        if (length < 1)
            return KestomarStatusCode::emptyBeatSummary;
        FeatureMatrix novelty;
        novelty.init(length, length, 1);
        phaseSummary->computeNovelty(novelty);
        beatPhase = estimateBeatPhase(novelty, beatsPerBar);
    }

    // Every second source beat from the phase on; every beats-per-bar-th of
    // them is a downbeat.
    int gridSize =
        static_cast<int>(std::floor(static_cast<float>(sourceBeatCount - beatPhase) * 0.5f));
    if (gridSize < 0)
        gridSize = 0;
    std::vector<orvale::PendrelBeat> grid(static_cast<size_t>(gridSize));
    const float* times = sourceBeatTimes.getRow(0);
    for (int i = 0; i < gridSize; ++i)
        grid[static_cast<size_t>(i)] = {times[beatPhase + 2 * i], i % beatsPerBar + 1, beatsPerBar};

    analyseSections(grid);
    return KestomarStatusCode::ok;
}

KestomarStatus Kestomar::analyseSections(const std::vector<orvale::PendrelBeat>& beats)
{
    analysed = false;
    if (inputQueue)
        inputQueue->reset(false);
    blockBuffer.clear();

    const int numBeats = static_cast<int>(beats.size());
    beatCount = numBeats;
    if (numBeats == 0)
        return KestomarStatusCode::tooFewBeats;

    beatTimes.allocate(1, numBeats);
    downbeats.allocate(1, numBeats);
    downbeatCount = 0;
    for (int i = 0; i < numBeats; ++i)
    {
        beatTimes.getRow(0)[i] = beats[static_cast<size_t>(i)].time;
        if (beats[static_cast<size_t>(i)].beatInBar == 1)
            downbeats.getRow(0)[downbeatCount++] = static_cast<float>(i);
    }

    noveltySummary.reset(
        new KestomarFeatSummary(KestomarFeatSummary::lagMode, kernelSize, kernelWidth));
    noveltySummary->computeBeatFeatures(frames, beatTimes, true);
    const int length = noveltySummary->getNoveltyLength();
    if (length <= beatsPerBar)
        return KestomarStatusCode::tooFewBeats;

    FeatureMatrix novelty;
    novelty.init(length, length, 1);
    noveltySummary->computeNovelty(novelty);
    if (novelty.getCount() < minNoveltyValues)
        return KestomarStatusCode::tooFewBeats;

    FeatureMatrix peaks;
    peaks.init(length, length, 1);
    pickPeaks(peaks, novelty, kernelSize);
    if (peaks.getCount() < minPeakValues)
        return KestomarStatusCode::tooFewBeats;

    FeatureMatrix selected;
    selected.init(length, length, 1);
    selectStrongestPeaks(selected, peaks, maxPeaks, peakGuard);

    FeatureMatrix entries;
    entries.init(length, length, 1);
    BoundaryCandidates candidates;
    candidates.init(length, length, 1);

    // The bar length is halved for pruning; the engine's own value is left as
    // it is, so that running the same analysis again prunes the same way.
    pruningBeatsPerBar = beatsPerBar % 2 == 0 ? beatsPerBar / 2 : beatsPerBar;

    entryCount =
        collectBoundaryCandidates(entries, candidates, selected, downbeats.getRow(0), downbeatCount,
                                  beatTimes.getRow(0), numBeats, minPeakScore);
    entryScores.allocate(1, entryCount);
    entryTimes.allocate(1, entryCount);
    entryPositions.allocate(1, entryCount);
    entryLabels.allocate(1, entryCount);
    for (int i = 0; i < entryCount; ++i)
    {
        entryScores.getRow(0)[i] = entries.getRow(i)[0];
        entryTimes.getRow(0)[i] = entries.getTime(i);
        entryPositions.getRow(0)[i] = candidates.getRow(i)[0];
    }

    // The beat-by-beat table is the one part of the analysis that grows with the
    // square of the length: the previous run's goes first, and the summary hands
    // its own over rather than a copy.
    similarity.release();
    similaritySummary.reset(
        new KestomarFeatSummary(KestomarFeatSummary::fullMode, kernelSize, kernelWidth));
    similaritySummary->computeBeatFeatures(frames, beatTimes, false);
    similaritySummary->takeSimilarityMatrix(similarity);

    std::vector<int> labels(static_cast<size_t>(entryCount));
    similarBeats.allocate(1, numBeats);
    labelCount = labelSections(similarBeats.getRow(0), labels.data(), entryPositions.getRow(0),
                               entryCount, similarity, numBeats, true);
    std::memcpy(entryLabels.getRow(0), labels.data(), sizeof(int) * labels.size());

    pruneEntries();

    // The similar beats are looked for again outside the pruned sections.
    labelSections(similarBeats.getRow(0), labels.data(), entryPositions.getRow(0), entryCount,
                  similarity, numBeats, false);

    analysed = true;
    return KestomarStatusCode::ok;
}

} // namespace orvkestomar
