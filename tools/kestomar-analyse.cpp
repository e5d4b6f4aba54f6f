// Runs the application's analysis of one audio file without any window and
// prints what the application would show and play by: the beats, the section
// cues and the jump table, as JSON. Benchmarks and accuracy evaluations run it.

#include "AnalysisDriver.h"
#include "JsonText.h"
#include "Utf8Alias.h"
#include "Utf8Text.h"

#include <VectorFft/VectorOps.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Printed by --help on standard output and by usageError on standard error. The option limits and
// exit statuses stand here as plain text, so a change to largestIndent, vectorLevelAvx or
// exitStatus needs one here too.
const char* const usage =
    R"(usage: kestomar-analyse [--indent N] [--max-level L] [--] FILE

Analyses FILE (.wav, .aiff, .aif, .mp3, .wma) exactly as the application does:
blocks of 1024 samples through the section analyser and the beat tracker
(60 to 240 BPM, bars of 3 or 4 beats), then the section cues. The section
analyser is asked for ten, but that is no cap: it drops cues that lie close
together, and weak ones only where it tells three or more kinds of section
apart, so a recording whose sections all sound alike to it, as long ones often
do, keeps more (as many as 51, all of one label). Prints one JSON object to
standard output:

  file:    FILE as a full path; bytes that are not UTF-8, here or in any
           other text, are written as the escapes \udc80 to \udcff (U+DC00
           + the byte, Python's "surrogateescape": os.fsencode gives the name
           back),
  outcome ("completed"; "truncated", analysed over the data the file
           holds; "noMusic", no beat found; "notFound", "noPermission",
           "notRegularFile", "unsupportedFormat", "corruptHeader", refused
           before a sample was read; "outOfMemory" when memory ran out or
           the length cannot fit in it; "failed" when a library threw or
           could not be loaded (FFmpeg), or the library step that failed,
           e.g. "trackerFlushFailed"),
  reason:  why, in a sentence (also printed on standard error); empty when
           the analysis completed,
  sampleRate, lengthInSamples, numChannels, version,
  beats: [{time, beatInBar, beatsInBar}]   every beat the tracker found
  cues:  [{time, label}]                   section starts, labels from 1
  jumps: [{time, target, targetTime}]      jump times and the beat index
                                           (and its time) they land on

--indent N writes the JSON over several lines, N spaces (0 to 16) per level;
without it the JSON is one line.

-- ends the options: a FILE named like an option ("-x.wav") follows it.

--max-level L runs the vector operations at processor level L at most (0 the
portable set, 3 SSE2, 4 SSE3, 5 SSE4.1, 6 AVX), for comparing the levels;
without it they run at the highest level the processor allows.

Exit status:
  0  the analysis completed
  1  usage error (an unknown option, a value out of its range, no FILE)
  2  the file was refused: not found, no permission, not a regular file,
     unsupported format or encoding, corrupt header
  3  a library failed, or the tool itself (out of memory, output not written)
  4  the file is truncated: analysed over the data it holds
  5  no music: the analysis found no beat (silence, a constant signal, noise,
     or no samples at all)
  6  out of memory: the file is too long for the memory available
)";

constexpr int largestIndent = 16;

// The whole text as a whole number from `low` (0 or more) to `high`; false for
// anything else ("", "4x", " 4", "+4", numbers beyond long).
bool parseWholeNumber(const char* text, int low, int high, int& value)
{
    // strtol would skip leading spaces and take a sign, so the first character must be a digit.
    // The cast keeps isdigit defined for bytes above 0x7f.
    if (!std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // For "4x" end stops at the x. value is written only on success, so a refused argument leaves
    // the caller's default alone.
    if (*end != '\0' || errno == ERANGE || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

int usageError(const std::string& why)
{
    std::cerr << "kestomar-analyse: " << why << "\n\n" << usage;
    return 1;
}

// Times to the microsecond: the float seconds of the libraries, without the
// digits that only their conversion to double adds.
double seconds(float t)
{
    // 0.1f becomes about 0.1000000015 as a double; times 1e6 it rounds to 100000, and the division
    // gives 0.1.
    return double(std::llround(double(t) * 1.0e6)) / 1.0e6;
}

// Gathers the results into one object once analyseAudioFile has filled the state. The same keys
// are written for every outcome, refusals included, so a consumer need not test for them.
nlohmann::json describe(const AnalysisState& state, const std::string& fullPath,
                        AnalysisOutcome outcome)
{
    const AudioFileInfo info = state.getAudioFileInfo();
    nlohmann::json out;
    out["file"] = fullPath;
    out["outcome"] = getOutcomeName(outcome);
    out["reason"] = state.getOutcomeReason().toStdString();
    out["sampleRate"] = info.sampleRate;
    out["lengthInSamples"] = info.lengthInSamples;
    out["numChannels"] = info.numChannels;
    out["version"] = AnalysisState::getVersionText().toStdString();

    // Made an array first, so that a recording without beats gives [] and not a missing key; cues
    // and jumps do the same.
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
    // times and targets run in parallel, and the shorter one ends the loop. Each target has to be
    // an index into beatTimes, because operator[] does not check it.
    for (size_t i = 0; i < times.size() && i < targets.size(); ++i)
        out["jumps"].push_back({{"time", seconds(times[i])},
                                {"target", targets[i]},
                                {"targetTime", seconds(beatTimes[(size_t)targets[i]])}});
    return out;
}
// Maps outcomes to the statuses of the usage text. 1 is absent because it belongs to usage errors,
// which end before any analysis.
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
    // Library failures land here, and so does an outcome added to the enumeration without a case
    // of its own.
    default:
        return 3;
    }
}

// The working folder as the bytes the system holds, which need not be UTF-8.
std::string currentFolder()
{
    std::vector<char> buffer(4096);
    // ERANGE means the path did not fit: the buffer grows from 4096 to 8192 and so on until it
    // does. Another error, such as a deleted folder, would not go away with more room, so it is
    // thrown.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE)
            throw std::runtime_error(std::string("the working folder cannot be found: ") +
                                     std::strerror(errno));
        buffer.resize(2 * buffer.size());
    }
    return buffer.data();
}

// Reads the arguments, chooses the name under which the analysis opens the file, runs it and
// prints the JSON. A usage error returns before the file is touched.
int run(int argc, char** argv)
{
    // -1 asks dumpJsonText for a single line. --indent cannot set it, as its range starts at 0.
    int indent = -1;
    std::string path;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An empty argument comes here too and is refused as a name. After -- even "-x.wav" is a
        // FILE; before it a lone "-" is an unknown option.
        if (optionsEnded || arg.empty() || arg[0] != '-')
        {
            if (arg.empty())
                return usageError("an empty FILE name");
            if (!path.empty())
                return usageError("one FILE only");
            path = arg;
        }
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "-h" || arg == "--help")
        {
            std::fputs(usage, stdout);
            return 0;
        }
        else if (arg == "--indent" || arg == "--max-level")
        {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            // The next argument is the value whatever it looks like, so "--indent --" is refused
            // rather than ending the options.
            const char* value = argv[++i];
            if (arg == "--indent")
            {
                if (!parseWholeNumber(value, 0, largestIndent, indent))
                    return usageError("--indent takes a whole number from 0 to " +
                                      std::to_string(largestIndent) + ", not \"" + value + "\"");
            }
            else
            {
                int cap = 0;
                if (!parseWholeNumber(value, 0, vectorLevelAvx, cap))
                    return usageError("--max-level takes a whole number from 0 to " +
                                      std::to_string(vectorLevelAvx) + ", not \"" + value + "\"");
                // Takes effect at once, and still before the analysis, since the arguments are all
                // read first.
                initVectorDispatch(cap);
            }
        }
        else
            return usageError("unknown option " + arg);
    }
    if (path.empty())
        return usageError("no FILE given");

    // A path that is not UTF-8 reaches the analysis through a UTF-8 alias, and is
    // reported as given, made absolute.
    std::string fullPath = path[0] == '/' ? path : currentFolder() + "/" + path;
    // Declared outside the branch so that the link exists until run returns; the analysis opens
    // the file through it.
    std::unique_ptr<Utf8Alias> alias;
    juce::File file;
    // The absolute path is tested, since the working folder can hold bytes that are not UTF-8 even
    // when the argument has none.
    if (isValidUtf8(fullPath))
    {
        file = juce::File::getCurrentWorkingDirectory().getChildFile(
            juce::String::fromUTF8(path.c_str()));
        // JUCE's path replaces the joined one, so "../a.wav" is reported without the dots.
        fullPath = file.getFullPathName().toStdString();
    }
    else
    {
        // The link needs an absolute target, because a relative one would be looked up from the
        // link's own folder. fullPath keeps the original bytes for the report.
        alias = std::make_unique<Utf8Alias>(fullPath);
        file = juce::File(juce::String::fromUTF8(alias->getPath().c_str()));
    }

    AnalysisStatePtr state(createAnalysisState());
    AnalysisProgress progress;
    const AnalysisOutcome outcome = analyseAudioFile(*state, file, progress);
    // A refused file gets its JSON as well. The flush brings a write error out here, in time for
    // the test below.
    std::cout << dumpJsonText(describe(*state, fullPath, outcome), indent) << '\n' << std::flush;
    if (!std::cout)
    {
        std::cerr << "kestomar-analyse: the output could not be written\n";
        return 3;
    }
    if (state->getOutcomeReason().isNotEmpty())
        std::cerr << "kestomar-analyse: " << path << ": " << state->getOutcomeReason() << '\n';
    return exitStatus(outcome);
}
} // namespace

// Nothing may end the tool without a reason: whatever escapes the analysis or the
// output is reported, with the failure status.
int main(int argc, char** argv)
{
    // bad_alloc derives from std::exception, so its handler has to come first. Its message is a
    // fixed text, which needs no string built when memory is short.
    try
    {
        return run(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "kestomar-analyse: out of memory\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "kestomar-analyse: " << e.what() << '\n';
    }
    catch (...)
    {
        std::cerr << "kestomar-analyse: an unexpected error\n";
    }
    // Every exception caught above ends in 3, memory shortage included; 6 is kept for an
    // outOfMemory outcome that analyseAudioFile returns.
    return 3;
}
