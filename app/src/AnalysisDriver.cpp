#include "AnalysisDriver.h"

#include "AnalysisMemory.h"
#include "CheckedAudioFormat.h"
#include "JumpTable.h"
#include "MachineMemory.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

namespace
{
// The block size the tracker is made for and the file is read in.
constexpr int blockSize = 1024;

// At most this many section cues; the analyser may end one below or, when no
// entry can be removed, a few above.
constexpr int cueLimit = 10;

// The lowest rate the beat tracker takes; it refuses anything below.
constexpr int trackerLowestRate = 11025;

bool isFailure(AnalysisOutcome outcome)
{
    return outcome >= AnalysisOutcome::failed;
}

// Memory that runs out is said as such, whichever step it stops: the file is too
// long for this machine, and nothing is wrong with it or with the libraries.
AnalysisOutcome failureOf(KestomarStatus status, AnalysisOutcome step)
{
    return status == KestomarStatusCode::outOfMemory ? AnalysisOutcome::outOfMemory : step;
}

AnalysisOutcome failureOf(orvale::PendrelStatus status, AnalysisOutcome step)
{
    return status == orvale::PendrelStatus::outOfMemory ? AnalysisOutcome::outOfMemory : step;
}

// How much of the channels' level survives their mix to one channel, which
// is what both libraries hear: all of it for channels alike, half for
// unrelated ones, nothing for channels in antiphase, which cancel out.
class ChannelBalance
{
public:
    void add(const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        const int channels = buffer.getNumChannels();
        if (channels < 2)
            return;
        for (int i = 0; i < numSamples; ++i)
        {
            double mix = 0.0;
            double each = 0.0;
            for (int c = 0; c < channels; ++c)
            {
                const double value = buffer.getSample(c, i);
                mix += value;
                each += value * value;
            }
            mixEnergy += mix * mix / double(channels * channels);
            channelEnergy += each / double(channels);
            ++samples;
        }
    }

    // The channels hold sound (above -60 dBFS on average) of which their mix
    // keeps less than 1/1000 (-30 dB): a level the analysis no longer hears.
    bool cancelsOut() const
    {
        return samples > 0 && channelEnergy > 1.0e-6 * double(samples) &&
               mixEnergy < 1.0e-3 * channelEnergy;
    }

    // How far below the channels their mix lies, in whole dB (above 120 for a silent mix).
    int mixLossDecibels() const
    {
        return juce::roundToInt(-10.0 * std::log10(std::max(mixEnergy / channelEnergy, 1.0e-13)));
    }

private:
    double mixEnergy = 0.0;
    double channelEnergy = 0.0;
    juce::int64 samples = 0;
};

// The analyser's outcome, kept apart from the state until it is committed.
struct Lists
{
    std::vector<KestomarResultEntry> cuePoints;
    std::vector<float> beatTimes;
    JumpTable jumps;
    std::vector<orvale::PendrelBeat> trackedBeats;
};

// The fresh result object until it is committed; a failure or an exception
// of a library frees it.
struct FreshResult
{
    FreshResult() = default;
    FreshResult(const FreshResult&) = delete;
    FreshResult& operator=(const FreshResult&) = delete;
    ~FreshResult()
    {
        if (object != nullptr)
            destroyKestomarResult(&object);
    }

    KestomarResultIf* release() noexcept { return std::exchange(object, nullptr); }

    KestomarResultIf* object = nullptr;
};
} // namespace

/* One call of analyseAudioFile: reads, feeds, finishes and commits. */
class AnalysisRun
{
public:
    AnalysisRun(AnalysisState& stateToFill, AnalysisProgress& progressRecord,
                const AnalysisLibraryCalls& libraryTable)
        : state(stateToFill), progress(progressRecord), calls(libraryTable)
    {
        analyser().useCalls(calls);
        tracker().useCalls(calls);
    }

    ~AnalysisRun()
    {
        // The state outlives a table that a test made for one run.
        analyser().useCalls(libraryCalls());
        tracker().useCalls(libraryCalls());
    }

    AnalysisRun(const AnalysisRun&) = delete;
    AnalysisRun& operator=(const AnalysisRun&) = delete;

    AnalysisOutcome run(const juce::File& file)
    {
        clearLists();
        AnalysisOutcome outcome = AnalysisOutcome::failed;
        try
        {
            outcome = analyse(file);
        }
        catch (const std::bad_alloc&)
        {
            outcome =
                fail(AnalysisOutcome::outOfMemory, describeOutcome(AnalysisOutcome::outOfMemory));
        }
        catch (const std::exception& e)
        {
            outcome = fail(AnalysisOutcome::failed,
                           juce::String("The analysis failed: ") + e.what() + ".");
        }
        catch (...)
        {
            outcome = fail(AnalysisOutcome::failed, "The analysis failed.");
        }
        state.outcomeReason = reason.isNotEmpty() ? reason : describeOutcome(outcome);
        return outcome;
    }

private:
    // A library or the reader threw: whatever it left half done is dropped
    // with the instances, and the lists stay empty.
    AnalysisOutcome fail(AnalysisOutcome outcome, const juce::String& why)
    {
        dropResult();
        releaseInstances();
        reason = why;
        return outcome;
    }

    AnalysisOutcome analyse(const juce::File& file)
    {
        CheckedAudioReader opened = openCheckedAudioFile(file);
        std::unique_ptr<juce::AudioFormatReader> reader = std::move(opened.reader);
        if (reader == nullptr)
        {
            // Nothing of the previous file may stay behind: the waveform click
            // would otherwise still query its analyser.
            state.fileInfo = {};
            dropResult();
            releaseInstances();
            reason = opened.reason;
            return refusalOutcome(opened.verdict);
        }

        state.fileInfo = {reader->lengthInSamples, reader->sampleRate,
                          (int32_t)reader->numChannels};
        const auto& info = state.fileInfo;

        // The length is known before a sample is read, and so is whether its
        // analysis can fit: a length that cannot is refused now, not found
        // out by running out of memory hours later. The file can still be
        // played, so its info stays.
        if (const juce::String shortfall = findMemoryShortfall(
                double(info.lengthInSamples) / info.sampleRate, usableMemoryBytes());
            shortfall.isNotEmpty())
        {
            dropResult();
            releaseInstances();
            reason = shortfall;
            return AnalysisOutcome::outOfMemory;
        }

        juce::AudioBuffer<float> buffer(info.numChannels, blockSize);
        state.chain.prepare(
            {info.sampleRate, (juce::uint32)blockSize, (juce::uint32)info.numChannels});
        if (tracker().getCreationStatus() == orvale::PendrelStatus::invalidArgument)
        {
            // The tracker takes no rate below its lowest; beats are what the
            // whole analysis stands on, so the file is refused, though it can
            // still be played. Its info stays for the display.
            dropResult();
            releaseInstances();
            reason = "Unsupported format: a sample rate of " +
                     juce::String((juce::int64)std::llround(info.sampleRate)) +
                     " Hz (the beat tracker takes " + juce::String(trackerLowestRate) + " to " +
                     juce::String(highestReadableRate) + " Hz).";
            return AnalysisOutcome::unsupportedFormat;
        }
        if (const auto created = creationOutcome(); created != AnalysisOutcome::completed)
            return endWithout(created);

        if (const auto fed = feedBlocks(*reader, buffer); fed != AnalysisOutcome::completed)
            return endWithout(fed);
        const ReadHealth health = getReadHealth(*reader);
        reader.reset();

        Lists lists;
        FreshResult fresh;
        const auto finished = finish(lists, fresh);
        if (finished != AnalysisOutcome::completed)
            return endWithout(finished);
        commit(lists, fresh.release());

        const AnalysisOutcome outcome = endOutcome(opened);
        if (health.nonFiniteSamples > 0)
        {
            // Said even after a complete analysis: those samples were not heard.
            const juce::String notice =
                juce::String(health.nonFiniteSamples) +
                (health.nonFiniteSamples == 1 ? " sample was not a finite number and was"
                                              : " samples were not finite numbers and were") +
                " read as silence.";
            const juce::String said = reason.isNotEmpty() ? reason : describeOutcome(outcome);
            reason = said.isNotEmpty() ? said + " " + notice : notice;
        }
        return outcome;
    }

    // The outcome of an analysis that went through, with its reason.
    AnalysisOutcome endOutcome(const CheckedAudioReader& opened)
    {
        const juce::String cutShort = shrunkFrom > 0 ? shrinkReason()
                                      : opened.verdict == AudioFileVerdict::truncated
                                          ? opened.reason
                                          : juce::String();
        if (cutShort.isNotEmpty())
        {
            reason = cutShort + " It was analysed over the data present" +
                     (foundNoBeat ? ", and no beat was found in it." : ".");
            return AnalysisOutcome::truncated;
        }
        if (state.fileInfo.lengthInSamples == 0)
        {
            reason = "The file holds no samples.";
            return AnalysisOutcome::noMusic;
        }
        if (foundNoBeat && balance.cancelsOut())
        {
            const int loss = balance.mixLossDecibels();
            reason = "No beat was found: the file's channels are in antiphase and cancel each "
                     "other out when mixed to one, as the analysis hears them (" +
                     (loss > 120 ? juce::String("their mix is silent")
                                 : "their mix lies " + juce::String(loss) + " dB below them") +
                     ").";
        }
        return foundNoBeat ? AnalysisOutcome::noMusic : AnalysisOutcome::completed;
    }

    juce::String shrinkReason() const
    {
        return "Truncated: the file was cut short while it was read; only its first " +
               juce::String(state.fileInfo.lengthInSamples) + " of " + juce::String(shrunkFrom) +
               " sample frames could be read.";
    }

    static AnalysisOutcome refusalOutcome(AudioFileVerdict verdict)
    {
        switch (verdict)
        {
        case AudioFileVerdict::notFound:
            return AnalysisOutcome::notFound;
        case AudioFileVerdict::noPermission:
            return AnalysisOutcome::noPermission;
        case AudioFileVerdict::notRegularFile:
            return AnalysisOutcome::notRegularFile;
        case AudioFileVerdict::corruptHeader:
            return AnalysisOutcome::corruptHeader;
        case AudioFileVerdict::libraryFailed:
            return AnalysisOutcome::failed;
        case AudioFileVerdict::unsupportedFormat:
        case AudioFileVerdict::readable:
        case AudioFileVerdict::truncated:
            break;
        }
        return AnalysisOutcome::unsupportedFormat;
    }

    // A refused file is not a failure: that library just finds nothing in it.
    AnalysisOutcome creationOutcome()
    {
        const KestomarStatus analyserStatus = analyser().getCreationStatus();
        if (analyserStatus != KestomarStatusCode::ok &&
            analyserStatus != KestomarStatusCode::invalidArgument)
            return failureOf(analyserStatus, AnalysisOutcome::sectionAnalyserNotCreated);
        const orvale::PendrelStatus trackerStatus = tracker().getCreationStatus();
        if (trackerStatus != orvale::PendrelStatus::ok &&
            trackerStatus != orvale::PendrelStatus::invalidArgument)
            return failureOf(trackerStatus, AnalysisOutcome::trackerNotCreated);
        return AnalysisOutcome::completed;
    }

    // A block a library did not take, or an exception it threw.
    AnalysisOutcome inputOutcome()
    {
        if (analyser().hasFailed())
            return analyser().ranOutOfMemory() ? AnalysisOutcome::outOfMemory
                                               : AnalysisOutcome::failed;
        if (const auto status = analyser().getInputStatus(); status != KestomarStatusCode::ok)
            return failureOf(status, AnalysisOutcome::sectionAnalyserInputFailed);
        if (const auto status = tracker().getInputStatus(); status != orvale::PendrelStatus::ok)
            return failureOf(status, AnalysisOutcome::trackerInputFailed);
        return AnalysisOutcome::completed;
    }

    // Hands the file over block by block; `completed` when every block went
    // through, also when the file shrank under the reader: then the stream
    // ends where its data did, and the file info says how long it was.
    AnalysisOutcome feedBlocks(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
    {
        const int64_t length = state.fileInfo.lengthInSamples;
        int64_t end = length;
        int64_t remaining = length;
        int64_t position = 0;
        juce::dsp::AudioBlock<float> whole(buffer);
        while (remaining > 0)
        {
            if (cancelRequested())
                return AnalysisOutcome::cancelled;
            // Beyond the end of the file the reader delivers silence; the last
            // block hands over only the samples that exist. A read that came
            // up short ends the stream there: what is missing is not silence.
            reader.read(&buffer, 0, blockSize, position, true, true);
            const int64_t readable = getReadHealth(reader).readableLength;
            if (readable < end)
            {
                end = std::max(readable, position);
                shrunkFrom = length;
                remaining = std::min(remaining, end - position);
            }
            const auto n = (size_t)std::min<int64_t>(remaining, blockSize);
            position += blockSize;
            if (n == 0)
                break;
            balance.add(buffer, int(n));
            auto block = whole.getSubBlock(0, n);
            state.chain.process(juce::dsp::ProcessContextReplacing<float>(block));
            if (const auto fed = inputOutcome(); fed != AnalysisOutcome::completed)
                return fed;

            remaining -= blockSize;
            const double handedOver = double(length - std::max<int64_t>(remaining, 0));
            progress.progress.exchange((float)std::min(1.0, handedOver / double(length)));
            if (progress.onProgress)
                progress.onProgress();
        }
        if (shrunkFrom > 0)
            state.fileInfo.lengthInSamples = end;
        return cancelRequested() ? AnalysisOutcome::cancelled : AnalysisOutcome::completed;
    }

    // Ends the input and analyses; every step is followed by a look at the cancel request.
    AnalysisOutcome finish(Lists& lists, FreshResult& fresh)
    {
        // An analyser that refused the file is held all the same, but knows nothing.
        KestomarIf* engine = analyser().getCreationStatus() == KestomarStatusCode::ok
                                 ? analyser().getInstance()
                                 : nullptr;

        if (engine != nullptr)
        {
            const KestomarStatus finished = calls.finishAnalyserInput(*engine);
            if (finished != KestomarStatusCode::ok)
                return failureOf(finished, AnalysisOutcome::sectionAnalyserFinishFailed);
        }
        if (cancelRequested())
            return AnalysisOutcome::cancelled;

        std::vector<orvale::PendrelBeat> beats;
        if (const auto tracked = trackBeats(beats); tracked != AnalysisOutcome::completed)
            return tracked;
        if (cancelRequested())
            return AnalysisOutcome::cancelled;

        lists.trackedBeats = beats;
        if (!calls.createResult(&fresh.object) || fresh.object == nullptr)
            return AnalysisOutcome::sectionResultFailed;
        if (engine == nullptr)
            return AnalysisOutcome::completed; // the analyser refused the file: no sections
        if (const auto status = calls.analyseSections(*engine, beats, cueLimit);
            status != KestomarStatusCode::ok)
            return failureOf(status, AnalysisOutcome::sectionAnalysisFailed);
        if (cancelRequested())
            return AnalysisOutcome::cancelled;
        // An analysis that stopped early for want of beats or of novelty leaves
        // the engine not analysed: no sections, but no failure either.
        const KestomarResultIf* result = fresh.object;
        const KestomarStatus read = calls.getSections(*engine, fresh.object);
        if (read == KestomarStatusCode::notInitialised)
            return AnalysisOutcome::completed;
        if (read != KestomarStatusCode::ok)
            return failureOf(read, AnalysisOutcome::sectionResultFailed);

        // A result without entries leaves every list empty, beats found or not.
        if (result->getNumEntries() <= 0)
            return AnalysisOutcome::completed;

        lists.beatTimes.reserve(beats.size());
        for (const auto& beat : beats)
            lists.beatTimes.push_back(beat.time);
        lists.jumps = buildJumpTable(beats, engine->getBeatPhase(),
                                     [engine](float t) { return engine->getSimilarBeatAt(t); });
        for (int i = 0; i < result->getNumEntries(); ++i)
            lists.cuePoints.push_back(result->getEntry(i));
        return cancelRequested() ? AnalysisOutcome::cancelled : AnalysisOutcome::completed;
    }

    // The tracker's finishing steps. No instance (a refused rate), no block (an
    // empty file) and no beat found all leave `beats` empty without a failure.
    AnalysisOutcome trackBeats(std::vector<orvale::PendrelBeat>& beats)
    {
        orvale::PendrelHandle* handle = tracker().getHandle();
        if (*handle == nullptr)
            return AnalysisOutcome::completed;

        const orvale::PendrelStatus flushed = calls.flushTracker(handle, true);
        if (flushed == orvale::PendrelStatus::nothingProcessed)
        {
            foundNoBeat = true;
            return AnalysisOutcome::completed;
        }
        if (flushed != orvale::PendrelStatus::ok)
            return failureOf(flushed, AnalysisOutcome::trackerFlushFailed);
        if (cancelRequested())
            return AnalysisOutcome::cancelled;

        if (const auto analysed = calls.analyseTracker(handle);
            analysed != orvale::PendrelStatus::ok)
            return failureOf(analysed, AnalysisOutcome::trackerAnalysisFailed);
        const orvale::PendrelStatus fetched = calls.getTrackerBeats(handle, &beats);
        if (fetched == orvale::PendrelStatus::noBeats)
        {
            // The tracker took the file and found no beat in it: no music.
            foundNoBeat = true;
            beats.clear();
            return AnalysisOutcome::completed;
        }
        return fetched == orvale::PendrelStatus::ok
                   ? AnalysisOutcome::completed
                   : failureOf(fetched, AnalysisOutcome::trackerBeatsFailed);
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
        if (isFailure(outcome))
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
    orvale::dsp::Pendrel& tracker() { return state.chain.get<1>(); }

    AnalysisState& state;
    AnalysisProgress& progress;
    const AnalysisLibraryCalls& calls;
    juce::String reason;      // the outcome's own reason, when it has one
    bool foundNoBeat = false; // the tracker took the file but found no beat
    int64_t shrunkFrom = 0;   // the length the file had when it shrank under the reader
    ChannelBalance balance;   // of every sample handed over
};

namespace
{
// Each outcome's name and the sentence that says what it means, in the order
// of the enumeration.
struct OutcomeText
{
    const char* name;
    const char* meaning;
};

constexpr OutcomeText outcomeTexts[] = {
    {"completed", ""},
    {"truncated", "The file is truncated; it was analysed over the data present."},
    {"noMusic",
     "No beat was found: the file holds silence, a constant signal or noise, not music."},
    {"cancelled", "The analysis was cancelled."},
    {"notFound", "The file does not exist."},
    {"noPermission", "There is no permission to read the file."},
    {"notRegularFile", "This is not a regular file."},
    {"unsupportedFormat", "Unsupported format."},
    {"corruptHeader", "Corrupt header."},
    {"failed", "The analysis failed."},
    {"outOfMemory", "There is not enough memory to analyse this file."},
    {"sectionAnalyserNotCreated", "The section analyser could not be set up for this file."},
    {"sectionAnalyserInputFailed", "The section analyser did not take the file's audio."},
    {"sectionAnalyserFinishFailed",
     "The section analyser could not finish reading the file's audio."},
    {"sectionAnalysisFailed", "The section analysis failed."},
    {"sectionResultFailed", "The section analysis gave no result."},
    {"trackerNotCreated", "The beat tracker could not be set up for this file."},
    {"trackerInputFailed", "The beat tracker did not take the file's audio."},
    {"trackerFlushFailed", "The beat tracker could not finish reading the file's audio."},
    {"trackerAnalysisFailed", "The beat tracker's analysis failed."},
    {"trackerBeatsFailed", "The beat tracker gave no beat list."},
};
static_assert(std::size(outcomeTexts) == size_t(AnalysisOutcome::trackerBeatsFailed) + 1,
              "one text per outcome");

const OutcomeText* textOf(AnalysisOutcome outcome)
{
    const auto index = size_t(outcome);
    return index < std::size(outcomeTexts) ? &outcomeTexts[index] : nullptr;
}
} // namespace

const char* getOutcomeName(AnalysisOutcome outcome)
{
    const OutcomeText* text = textOf(outcome);
    return text != nullptr ? text->name : "unknown";
}

juce::String describeOutcome(AnalysisOutcome outcome)
{
    const OutcomeText* text = textOf(outcome);
    return text != nullptr ? juce::String(text->meaning) : juce::String();
}

AnalysisOutcome analyseAudioFile(AnalysisState& state, juce::File file, AnalysisProgress& progress,
                                 const AnalysisLibraryCalls& calls)
{
    return AnalysisRun(state, progress, calls).run(file);
}
