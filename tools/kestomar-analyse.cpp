// Runs the application's analysis of one audio file without any window and
// prints what the application would show and play by: the beats, the section
// cues and the jump table, as JSON. Benchmarks and accuracy evaluations run it.

#include "AnalysisDriver.h"

#include <VectorFft/VectorOps.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
const char* const usage =
    R"(usage: kestomar-analyse [--indent N] [--max-level L] FILE

Analyses FILE (.wav, .aiff, .aif, .mp3, .wma) exactly as the application does:
blocks of 1024 samples through the section analyser and the beat tracker
(60 to 240 BPM, bars of 3 or 4 beats), then at most about ten section cues.
Prints one JSON object to standard output:

  file, outcome ("completed"; "truncated", analysed over the data the file
           holds; "noMusic", no beat found; "notFound", "noPermission",
           "notRegularFile", "unsupportedFormat", "corruptHeader", refused
           before a sample was read; "outOfMemory" when memory ran out;
           "failed" when a library threw, or the library step that failed,
           e.g. "trackerFlushFailed"),
  reason:  why, in a sentence (also printed on standard error); empty when
           the analysis completed,
  sampleRate, lengthInSamples, numChannels, version,
  beats: [{time, beatInBar, beatsInBar}]   every beat the tracker found
  cues:  [{time, label}]                   section starts, labels from 1
  jumps: [{time, target, targetTime}]      jump times and the beat index
                                           (and its time) they land on

--max-level L runs the vector operations at processor level L at most (0 the
portable set, 3 SSE2, 4 SSE3, 5 SSE4.1, 6 AVX), for comparing the levels;
without it they run at the highest level the processor allows.

Exit status:
  0  the analysis completed
  1  usage error
  2  the file was refused: not found, no permission, not a regular file,
     unsupported format or encoding, corrupt header
  3  a library failed
  4  the file is truncated: analysed over the data it holds
  5  no music: the analysis found no beat (silence, a constant signal, noise,
     or no samples at all)
  6  out of memory: the file is too long for the memory available
)";

// Times to the microsecond: the float seconds of the libraries, without the
// digits that only their conversion to double adds.
double seconds(float t)
{
    return double(std::llround(double(t) * 1.0e6)) / 1.0e6;
}

nlohmann::json describe(const AnalysisState& state, const juce::File& file, AnalysisOutcome outcome)
{
    const AudioFileInfo info = state.getAudioFileInfo();
    nlohmann::json out;
    out["file"] = file.getFullPathName().toStdString();
    out["outcome"] = getOutcomeName(outcome);
    out["reason"] = state.getOutcomeReason().toStdString();
    out["sampleRate"] = info.sampleRate;
    out["lengthInSamples"] = info.lengthInSamples;
    out["numChannels"] = info.numChannels;
    out["version"] = AnalysisState::getVersionText().toStdString();

    out["beats"] = nlohmann::json::array();
    for (const auto& beat : state.getTrackedBeats())
        out["beats"].push_back({{"time", seconds(beat.time)},
                                {"beatInBar", beat.beatInBar},
                                {"beatsInBar", beat.beatsInBar}});

    out["cues"] = nlohmann::json::array();
    for (const auto& cue : state.getCuePoints())
        out["cues"].push_back({{"time", seconds(cue.time)}, {"label", cue.label}});

    const auto& beatTimes = state.getBeatTimes();
    const auto times = state.getJumpTimes();
    const auto targets = state.getJumpTargets();
    out["jumps"] = nlohmann::json::array();
    for (size_t i = 0; i < times.size() && i < targets.size(); ++i)
        out["jumps"].push_back({{"time", seconds(times[i])},
                                {"target", targets[i]},
                                {"targetTime", seconds(beatTimes[(size_t)targets[i]])}});
    return out;
}
int exitStatus(AnalysisOutcome outcome)
{
    switch (outcome)
    {
    case AnalysisOutcome::completed:
        return 0;
    case AnalysisOutcome::truncated:
        return 4;
    case AnalysisOutcome::noMusic:
        return 5;
    case AnalysisOutcome::outOfMemory:
        return 6;
    case AnalysisOutcome::notFound:
    case AnalysisOutcome::noPermission:
    case AnalysisOutcome::notRegularFile:
    case AnalysisOutcome::unsupportedFormat:
    case AnalysisOutcome::corruptHeader:
        return 2;
    default:
        return 3;
    }
}
} // namespace

int main(int argc, char** argv)
{
    int indent = -1;
    std::string path;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--indent" && i + 1 < argc)
            indent = std::atoi(argv[++i]);
        else if (arg == "--max-level" && i + 1 < argc)
        {
            const int cap = std::atoi(argv[++i]);
            if (cap < 0 || cap > vectorLevelAvx)
            {
                std::fputs(usage, stderr);
                return 1;
            }
            initVectorDispatch(cap);
        }
        else if (arg == "-h" || arg == "--help")
        {
            std::fputs(usage, stdout);
            return 0;
        }
        else if (path.empty() && !arg.empty() && arg[0] != '-')
            path = arg;
        else
        {
            std::fputs(usage, stderr);
            return 1;
        }
    }
    if (path.empty())
    {
        std::fputs(usage, stderr);
        return 1;
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    AnalysisStatePtr state(createAnalysisState());
    AnalysisProgress progress;
    const AnalysisOutcome outcome = analyseAudioFile(*state, file, progress);
    std::cout << describe(*state, file, outcome).dump(indent) << '\n';
    if (state->getOutcomeReason().isNotEmpty())
        std::cerr << "kestomar-analyse: " << path << ": " << state->getOutcomeReason() << '\n';
    return exitStatus(outcome);
}
