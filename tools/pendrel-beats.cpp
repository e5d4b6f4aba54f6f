// Prints the beats the whole tracker finds in WAV files, through the same plain
// functions and block size the application uses, so accuracy can be measured on
// exactly what users get.

#include "BeatLines.h"
#include "Pendrel/Pendrel.h"
#include "PendrelWavReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Reads the input file whole and checks each tracker call. The data takes one path: main parses
// the arguments, readWavFile loads the samples, trackBeats feeds them to a tracker handle, and
// writeBeatLines prints the result. The tracker is driven in a fixed order of create, process per
// block, flush, analyse and get. Failures travel as exceptions to main, which turns them into exit
// status 1.
const char* const usage =
    R"(usage: pendrel-beats [--] INPUT.wav [OUTPUT]

Runs the beat tracker over INPUT.wav in blocks of 1024 samples (60 to 240 BPM,
bars of 3 or 4 beats, as the application does) and writes one beat per line:
time in seconds, a tab, the beat's position in its bar (1 = downbeat), a tab,
the number of beats in its bar. Writes to OUTPUT, or to standard output.
Where the tracker finds no beat (silence, a constant signal, noise) it writes
nothing, says so on standard error and exits with 0. Errors, a failed write
among them, exit with 1. A leading -- is skipped, for file names that start
with a dash.
)";

constexpr int blockSize = 1024;

// Turns a status other than ok into an exception whose text names the call, the status and its
// number, so the calls in trackBeats need no error handling of their own.
void check(orvale::PendrelStatus status, const char* what)
{
    if (status != orvale::PendrelStatus::ok)
        throw std::runtime_error(std::string(what) +
                                 " failed: " + orvale::getPendrelStatusName(status) + " (" +
                                 std::to_string(static_cast<int>(status)) + ")");
}

std::vector<orvale::PendrelBeat> trackBeats(const orvale::WavAudio& audio)
{
    // Both counts are tested before a tracker exists, so this throw has nothing to release.
    const auto numChannels = static_cast<int>(audio.channels.size());
    const auto numSamples = audio.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        throw std::runtime_error("the file holds no audio");

    orvale::PendrelHandle tracker = nullptr;
    std::vector<orvale::PendrelBeat> beats;
    try
    {
        check(orvale::createPendrel(&tracker, static_cast<float>(audio.sampleRate), numChannels,
                                    blockSize, 60.0f, 240.0f, {}),
              "createPendrel");
        std::vector<const float*> pointers(audio.channels.size());
        // The last block may be shorter: 2500 samples go in as 1024, 1024 and 452.
        for (std::uint64_t start = 0; start < numSamples; start += blockSize)
        {
            const auto count =
                static_cast<int>(std::min<std::uint64_t>(blockSize, numSamples - start));
            // The pointers lead straight into the samples of audio, moved on by start for each
            // block; nothing is copied here.
            for (std::size_t c = 0; c < pointers.size(); ++c)
                pointers[c] = audio.channels[c].data() + start;
            check(orvale::processPendrel(&tracker, pointers.data(), count), "processPendrel");
        }
        check(orvale::flushPendrel(&tracker, true), "flushPendrel");
        check(orvale::analysePendrel(&tracker), "analysePendrel");
        // noBeats bypasses check because it is a result and not a failure; main then reports the
        // empty list.
        const auto status = orvale::getPendrelBeats(&tracker, &beats);
        if (status != orvale::PendrelStatus::noBeats)
            check(status, "getPendrelBeats");
    }
    catch (...)
    {
        // The handle has no owner that frees it on unwinding, so it is destroyed here as well as
        // on the normal path.
        orvale::destroyPendrel(&tracker);
        throw;
    }
    orvale::destroyPendrel(&tracker);
    return beats;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Tested before a leading -- is dropped: "-- -h" still counts as two arguments here and so
    // names a file called -h.
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help"))
    {
        std::cout << usage;
        return 0;
    }
    if (!args.empty() && args[0] == "--")
        args.erase(args.begin());
    // Counted after the -- is gone, so "-- in.wav out.txt" passes. A wrong count exits with 2,
    // apart from the 1 of a failed run.
    if (args.size() != 1 && args.size() != 2)
    {
        std::cerr << usage;
        return 2;
    }
    try
    {
        const auto beats = trackBeats(orvale::readWavFile(args[0]));
        if (beats.empty())
            std::cerr << "pendrel-beats: no beats found in " << args[0]
                      << " (silence, a constant signal or noise has none)\n";
        // Called inside the try, so an exception while writing also ends in exit status 1.
        writeBeatLines(beats, args.size() == 2 ? args[1] : std::string());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "pendrel-beats: " << e.what() << "\n";
        return 1;
    }
}
