#include "AnalysisDriver.h"

#include "AppAudioFormats.h"
#include "JumpTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The block size the tracker is made for and the file is read in.
constexpr int blockSize = 1024;

// At most this many section cues; the analyser may end one below or, when no
// entry can be removed, a few above.
constexpr int cueLimit = 10;

// Values a reader may report for a damaged header that no library could take.
bool isUsable(const juce::AudioFormatReader& reader)
{
    return reader.lengthInSamples >= 0 && reader.numChannels > 0 && reader.numChannels <= 64 &&
           std::isfinite(reader.sampleRate) && reader.sampleRate > 0.0;
}

// The analyser's outcome, kept apart from the state until it is committed.
struct Lists
{
    std::vector<KestomarResultEntry> cuePoints;
    std::vector<float> beatTimes;
    JumpTable jumps;
    std::vector<orvale::PendrelBeat> trackedBeats;
};
} // namespace

/* One call of analyseAudioFile: reads, feeds, finishes and commits. */
class AnalysisRun
{
public:
    AnalysisRun(AnalysisState& stateToFill, AnalysisProgress& progressRecord)
        : state(stateToFill), progress(progressRecord)
    {
    }

    AnalysisOutcome run(const juce::File& file)
    {
        clearLists();
        try
        {
            return analyse(file);
        }
        catch (...)
        {
            // A library or the reader threw: whatever it left half done is
            // dropped with the instances, and the lists stay empty.
            dropResult();
            releaseInstances();
            return AnalysisOutcome::failed;
        }
    }

private:
    AnalysisOutcome analyse(const juce::File& file)
    {
        juce::AudioFormatManager formats;
        registerAppAudioFormats(formats);
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        if (reader == nullptr || !isUsable(*reader))
        {
            // Nothing of the previous file may stay behind: the waveform click
            // would otherwise still query its analyser.
            state.fileInfo = {};
            dropResult();
            releaseInstances();
            return AnalysisOutcome::unreadableFile;
        }

        state.fileInfo = {reader->lengthInSamples, reader->sampleRate,
                          (int32_t)reader->numChannels};
        const auto& info = state.fileInfo;

        juce::AudioBuffer<float> buffer(info.numChannels, blockSize);
        state.chain.prepare(
            {info.sampleRate, (juce::uint32)blockSize, (juce::uint32)info.numChannels});

        if (!feedBlocks(*reader, buffer))
            return endWithout(analyser().hasFailed() ? AnalysisOutcome::failed
                                                     : AnalysisOutcome::cancelled);
        reader.reset();

        Lists lists;
        KestomarResultIf* fresh = nullptr;
        const auto outcome = finish(lists, fresh);
        if (outcome != AnalysisOutcome::completed)
        {
            if (fresh != nullptr)
                destroyKestomarResult(&fresh);
            return endWithout(outcome);
        }
        commit(lists, fresh);
        return AnalysisOutcome::completed;
    }

    // Hands the file over block by block; false when stopped by a cancel or a failure.
    bool feedBlocks(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
    {
        const int64_t length = state.fileInfo.lengthInSamples;
        int64_t remaining = length;
        int64_t position = 0;
        juce::dsp::AudioBlock<float> whole(buffer);
        while (remaining > 0)
        {
            if (cancelRequested())
                return false;
            // Beyond the end of the file the reader delivers silence; the last
            // block hands over only the samples that exist.
            reader.read(&buffer, 0, blockSize, position, true, true);
            position += blockSize;
            const auto n = (size_t)std::min<int64_t>(remaining, blockSize);
            auto block = whole.getSubBlock(0, n);
            state.chain.process(juce::dsp::ProcessContextReplacing<float>(block));
            if (analyser().hasFailed())
                return false;

            remaining -= blockSize;
            const double handedOver = double(length - std::max<int64_t>(remaining, 0));
            progress.progress.exchange((float)std::min(1.0, handedOver / double(length)));
            if (progress.onProgress)
                progress.onProgress();
        }
        return !cancelRequested();
    }

    // Ends the input and analyses; every step is followed by a look at the cancel request.
    AnalysisOutcome finish(Lists& lists, KestomarResultIf*& fresh)
    {
        KestomarIf* engine = analyser().getInstance();
        orvale::PendrelHandle* tracker = state.chain.get<1>().getHandle();

        if (engine != nullptr)
            engine->finishProcess();
        if (cancelRequested())
            return AnalysisOutcome::cancelled;
        orvale::flushPendrel(tracker, true);
        if (cancelRequested())
            return AnalysisOutcome::cancelled;
        orvale::analysePendrel(tracker);
        std::vector<orvale::PendrelBeat> beats;
        orvale::getPendrelBeats(tracker, &beats);
        if (cancelRequested())
            return AnalysisOutcome::cancelled;

        lists.trackedBeats = beats;
        createKestomarResult(&fresh);
        if (engine == nullptr)
            return AnalysisOutcome::completed; // the analyser could not be made: no sections
        engine->analyseBeats(beats, cueLimit);
        if (cancelRequested())
            return AnalysisOutcome::cancelled;
        engine->getResult(fresh);

        // A result without entries leaves every list empty, beats found or not.
        if (fresh->getNumEntries() <= 0)
            return AnalysisOutcome::completed;

        lists.beatTimes.reserve(beats.size());
        for (const auto& beat : beats)
            lists.beatTimes.push_back(beat.time);
        lists.jumps = buildJumpTable(lists.beatTimes, engine->getBeatPhase(),
                                     [engine](float t) { return engine->getSimilarBeatAt(t); });
        for (int i = 0; i < fresh->getNumEntries(); ++i)
            lists.cuePoints.push_back(fresh->getEntry(i));
        return cancelRequested() ? AnalysisOutcome::cancelled : AnalysisOutcome::completed;
    }

    // The lists and the result object change together, so no reader ever sees a mix.
    void commit(Lists& lists, KestomarResultIf* fresh)
    {
        state.cuePoints.swap(lists.cuePoints);
        state.beatTimes.swap(lists.beatTimes);
        state.jumpTimes.swap(lists.jumps.times);
        state.jumpTargets.swap(lists.jumps.targets);
        state.trackedBeats.swap(lists.trackedBeats);
        dropResult();
        state.result = fresh;
    }

    AnalysisOutcome endWithout(AnalysisOutcome outcome)
    {
        dropResult();
        if (outcome == AnalysisOutcome::failed)
            releaseInstances();
        return outcome;
    }

    bool cancelRequested()
    {
        // The analysis window stops its thread by asking it to exit; seeing that
        // here too lets a cancel land between the finishing steps, where no
        // progress callback runs to pass it on.
        if (juce::Thread::currentThreadShouldExit())
            progress.cancelRequested.exchange(true);
        return progress.cancelRequested.load();
    }

    void clearLists()
    {
        // Capacity stays: the next file is usually of a similar length.
        state.cuePoints.clear();
        state.beatTimes.clear();
        state.jumpTimes.clear();
        state.jumpTargets.clear();
        state.trackedBeats.clear();
    }

    void dropResult()
    {
        if (state.result != nullptr)
            destroyKestomarResult(&state.result);
        state.result = nullptr;
    }

    void releaseInstances()
    {
        state.chain.get<0>().release();
        state.chain.get<1>().release();
    }

    orvale::dsp::Kestomar& analyser() { return state.chain.get<0>(); }

    AnalysisState& state;
    AnalysisProgress& progress;
};

AnalysisOutcome analyseAudioFile(AnalysisState& state, juce::File file, AnalysisProgress& progress)
{
    return AnalysisRun(state, progress).run(file);
}
