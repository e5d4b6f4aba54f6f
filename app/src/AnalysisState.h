#pragma once

#include "ProcessorAdapters.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

/** The file an analysis was asked for: all zero when it could not be read. */
struct AudioFileInfo
{
    int64_t lengthInSamples = 0; ///< samples per channel
    double sampleRate = 0.0;     ///< Hz
    int32_t numChannels = 0;
};

/* Everything an analysis leaves behind for playback and display.

   The playback engine owns one state for its whole life; every
   analyseAudioFile() call refills it. The cue, beat and jump lists are either
   all those of the last completed analysis or all empty (cancelled, unreadable
   file, library failure), never a mix of two files. The section analyser
   instance stays alive to answer getBestMatchTime() during playback.

   The state takes no lock: the analysing thread writes it, and the message
   thread reads it only after that thread has ended.

   @code
   AnalysisStatePtr state (createAnalysisState());
   AnalysisProgress progress;
   analyseAudioFile (*state, file, progress);
   for (const auto& cue : state->getCuePoints()) ...
   @endcode
*/
class AnalysisState
{
public:
    /** The section cues of the last analysis, in order of time. */
    const std::vector<KestomarResultEntry>& getCuePoints() const noexcept { return cuePoints; }
    /** Every beat time of the last analysis, in seconds; empty when it found no sections. */
    const std::vector<float>& getBeatTimes() const noexcept { return beatTimes; }
    /** The tracker's beats of the last completed analysis, with their place in the bar,
        also when the section analysis found nothing (for tools and evaluations). */
    const std::vector<orvale::PendrelBeat>& getTrackedBeats() const noexcept
    {
        return trackedBeats;
    }
    /** The beats at which a jump may start (a copy). */
    std::vector<float> getJumpTimes() const { return jumpTimes; }
    /** For each jump time, the index into getBeatTimes() to land on (a copy). */
    std::vector<int> getJumpTargets() const { return jumpTargets; }
    /** Why the last analysis ended as it did, in a sentence for the user; empty after
        a complete analysis, unless samples that were not finite numbers were read
        as silence, which it then says. */
    const juce::String& getOutcomeReason() const noexcept { return outcomeReason; }
    /** The length, rate and channel count of the file last given to the analysis. */
    AudioFileInfo getAudioFileInfo() const noexcept { return fileInfo; }

    /** The time of the beat most like the one after t0, inside the section holding
        t1; t0 itself when no analyser is held. */
    float getBestMatchTime(float t0, float t1) const;

    /** The section analyser's version text, "major.minor.patch+revision". */
    static juce::String getVersionText();

    AnalysisState(const AnalysisState&) = delete;
    AnalysisState& operator=(const AnalysisState&) = delete;

private:
    friend AnalysisState* createAnalysisState();
    friend void deleteAnalysisState(AnalysisState*);
    friend class AnalysisRun;

    AnalysisState() = default;
    ~AnalysisState();

    using Chain = juce::dsp::ProcessorChain<orvale::dsp::Kestomar, orvale::dsp::Pendrel>;

    Chain chain; // section analyser first: every block reaches it before the tracker
    std::vector<KestomarResultEntry> cuePoints;
    std::vector<float> beatTimes;
    std::vector<float> jumpTimes;
    std::vector<int> jumpTargets;
    AudioFileInfo fileInfo;
    KestomarResultIf* result = nullptr; // owned; belongs to cuePoints
    std::vector<orvale::PendrelBeat> trackedBeats;
    juce::String outcomeReason;
};

/** Makes a state with empty lists, no library instances and zero file info. */
AnalysisState* createAnalysisState();

/** Frees the result object, the lists, the analyser and the tracker, then the state. */
void deleteAnalysisState(AnalysisState* state);

/** Deleter for owning pointers to a state. */
struct AnalysisStateDeleter
{
    void operator()(AnalysisState* state) const { deleteAnalysisState(state); }
};

/** The owning pointer the playback engine holds its state in. */
using AnalysisStatePtr = std::unique_ptr<AnalysisState, AnalysisStateDeleter>;
