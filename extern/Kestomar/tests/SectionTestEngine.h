#pragma once

#include "Kestomar.h"
#include "KestomarLabels.h"

#include "Kestomar/BeatSourceIf.h"

#include <functional>
#include <vector>

/** An initialised engine whose analysis state a test can set and read:
    synthetic frame features instead of audio, cue entries for pruning, and a
    finished analysis for the beat queries. */
class SectionTestEngine : public orvkestomar::Kestomar
{
public:
    SectionTestEngine() { init(11025.0f, 1); }

    /** Replaces the frame features by the given rows and times and marks them
        complete. */
    void setFrames(const std::vector<std::vector<float>>& rows, const std::vector<float>& times)
    {
        frames.init(2000, 2000, getNumFeatures());
        for (size_t i = 0; i < rows.size(); ++i)
            frames.appendRow(rows[i].data(), times[i]);
        featuresComplete = true;
    }

    /** Sets the cue entries that pruneEntries works on. */
    void setEntries(const std::vector<int>& labels, const std::vector<int>& positions,
                    const std::vector<float>& scores, int numLabels, int limit, int barLength)
    {
        const int n = static_cast<int>(labels.size());
        entryLabels.allocate(1, n);
        entryPositions.allocate(1, n);
        entryScores.allocate(1, n);
        entryTimes.allocate(1, n);
        for (int i = 0; i < n; ++i)
        {
            entryLabels.getRow(0)[i] = labels[static_cast<size_t>(i)];
            entryPositions.getRow(0)[i] = positions[static_cast<size_t>(i)];
            entryScores.getRow(0)[i] = scores[static_cast<size_t>(i)];
            entryTimes.getRow(0)[i] = 0.5f * static_cast<float>(positions[static_cast<size_t>(i)]);
        }
        entryCount = n;
        labelCount = numLabels;
        entryLimit = limit;
        pruningBeatsPerBar = barLength;
    }

    /** Stands in for a finished analysis: beats at the given times, sections
        at the given starts, similarity(a, b) for a < b, similar beats found as
        a run would find them. */
    void pretendAnalysed(const std::vector<float>& times, const std::vector<int>& starts,
                         const std::function<float(int, int)>& similarityOfPair)
    {
        const int n = static_cast<int>(times.size());
        beatCount = n;
        beatTimes.allocate(1, n);
        for (int i = 0; i < n; ++i)
            beatTimes.getRow(0)[i] = times[static_cast<size_t>(i)];
        similarity.allocate(n, n);
        for (int a = 0; a < n; ++a)
            for (int b = a; b < n; ++b)
                similarity.getRow(b - a)[a] = a == b ? 1.0f : similarityOfPair(a, b);
        const int s = static_cast<int>(starts.size());
        entryPositions.allocate(1, s);
        for (int i = 0; i < s; ++i)
            entryPositions.getRow(0)[i] = starts[static_cast<size_t>(i)];
        entryCount = s;
        similarBeats.allocate(1, n);
        orvkestomar::labelSections(similarBeats.getRow(0), nullptr, entryPositions.getRow(0), s,
                                   similarity, n, false);
        analysed = true;
    }

    using Kestomar::pruneEntries;

    std::vector<int> labels() const { return row(entryLabels); }
    std::vector<int> positions() const { return row(entryPositions); }
    std::vector<int> similarBeatTable() const { return row(similarBeats, beatCount); }
    std::vector<float> analysedBeatTimes() const { return row(beatTimes, beatCount); }
    std::vector<float> downbeatList() const { return row(downbeats, downbeatCount); }
    int numEntries() const { return entryCount; }
    int barLength() const { return beatsPerBar; }
    int barLengthForPruning() const { return pruningBeatsPerBar; }

private:
    template <typename T>
    static std::vector<T> row(const orvkestomar::CTBuffer<T>& buffer, int count = -1)
    {
        if (buffer.isEmpty())
            return {};
        const int n = count < 0 ? buffer.getLength() : count;
        return std::vector<T>(buffer.getRow(0), buffer.getRow(0) + n);
    }
};

/** A beat source with fixed answers; beat i lies at 0.5 i seconds. */
class FakeBeatSource : public BeatSourceIf
{
public:
    FakeBeatSource(int beats, int barLength, int firstDownbeat)
        : numBeats(beats), beatsPerBar(barLength), phase(firstDownbeat)
    {
    }

    int getNumBeats() override { return numBeats; }
    float getBeatTime(int index, int) override { return 0.5f * static_cast<float>(index); }
    int getBeatsPerBar() override { return beatsPerBar; }
    int getPhase() override { return phase; }

private:
    int numBeats;
    int beatsPerBar;
    int phase;
};
