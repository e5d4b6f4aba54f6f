// A file too long for the memory there is: the analysis says that memory ran
// out, as its own outcome and reason, and never crashes or blames a library.
// The analysis runs in a child process whose address space is capped a little
// above what it has already mapped, so that the cap, not the machine, decides.
//
// Not built with AddressSanitizer: its allocator ends the process on a failed
// `new` instead of throwing std::bad_alloc, and its shadow memory leaves no cap
// room to start. There the outcome is checked by the driver's injected
// out-of-memory rows (AnalysisDriverTests), which both builds run.

#include "AnalysisDriver.h"
#include "TestAudio.h"
#include "TestMusic.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#if !defined(__SANITIZE_ADDRESS__)

namespace
{

/** The address space this process has mapped, in bytes (VmSize), or 0 when unknown. */
rlim_t mappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

struct ChildResult
{
    bool exitedNormally = false;
    std::string outcome;
    std::string reason;
    bool listsEmpty = false;
};

/** Analyses the file in a child process whose address space may grow by at most
    budget bytes beyond what it has mapped (or, with RLIMIT_DATA, whose data may
    take at most budget bytes); what the analysis gave, or how the child ended. */
ChildResult analyseWithCappedMemory(const juce::File& file, rlim_t budget, int resource = RLIMIT_AS)
{
    const testaudio::ChildReport child = testaudio::runInChild([&] {
        const rlim_t cap = resource == RLIMIT_AS ? mappedBytes() + budget : budget;
        const rlimit limit{cap, cap};
        if (mappedBytes() == 0 || setrlimit(resource, &limit) != 0)
            _exit(2);
        AnalysisStatePtr state(createAnalysisState());
        AnalysisProgress progress;
        const AnalysisOutcome outcome = analyseAudioFile(*state, file, progress);
        const bool empty = state->getBeatTimes().empty() && state->getCuePoints().empty() &&
                           state->getJumpTimes().empty() && state->getTrackedBeats().empty();
        return std::string(getOutcomeName(outcome)) + "\n" + (empty ? "empty" : "filled") +
               "\n" + state->getOutcomeReason().toStdString();
    });
    const std::string& report = child.text;

    ChildResult result;
    result.exitedNormally = child.exitedNormally;
    const auto first = report.find('\n');
    const auto second = report.find('\n', first + 1);
    if (first != std::string::npos && second != std::string::npos)
    {
        result.outcome = report.substr(0, first);
        result.listsEmpty = report.substr(first + 1, second - first - 1) == "empty";
        result.reason = report.substr(second + 1);
    }
    return result;
}

} // namespace

// Ten minutes of music at the lowest rate the tracker takes: its features
// alone need about 77 MB, its decoder as much again. With less than that to
// spare the analysis runs out of memory, in whichever step; with room to spare
// the same file is analysed.
TEST(OutOfMemory, analysisWithoutTheMemoryItNeedsSaysSo)
{
    testaudio::ScratchFolder folder;
    const juce::File file = folder.file("ten-minutes.wav");
    ASSERT_TRUE(
        testaudio::writeWav(file, testmusic::makeDrumSong(11025.0, 1, 600.0, 120.0), 11025.0));

    constexpr rlim_t megabyte = 1 << 20;
    const struct
    {
        rlim_t budget;
        bool runsOut;
    } cases[] = {{8 * megabyte, true}, {40 * megabyte, true}, {4096 * megabyte, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.budget / megabyte) + " MB to spare");
        const ChildResult result = analyseWithCappedMemory(file, c.budget);
        ASSERT_TRUE(result.exitedNormally) << "the analysis must end, not crash";
        if (c.runsOut)
        {
            EXPECT_EQ(result.outcome, "outOfMemory");
            EXPECT_EQ(result.reason, "There is not enough memory to analyse this file.");
            EXPECT_TRUE(result.listsEmpty);
        }
        else
        {
            EXPECT_EQ(result.outcome, "completed") << result.reason;
            EXPECT_FALSE(result.listsEmpty);
        }
    }
}

// A header that announces 4 GB of 8-bit mono at 11,025 Hz over a sparse file:
// 108 hours, whose analysis needs some 70 GB. Under a limit of 8 GB it is
// refused before a sample is read, saying what fits, where it once ran out of
// memory after minutes of work.
TEST(OutOfMemory, aLengthThatCannotFitIsRefusedUpFront)
{
    testaudio::ScratchFolder folder;
    const juce::File file = folder.file("108-hours.wav");
    constexpr uint32_t dataBytes = 0xFFFFFF00u;
    juce::MemoryOutputStream header;
    header.write("RIFF", 4);
    header.writeInt(int(dataBytes + 36));
    header.write("WAVEfmt ", 8);
    header.writeInt(16);
    header.writeShort(1);   // PCM
    header.writeShort(1);   // mono
    header.writeInt(11025); // rate
    header.writeInt(11025); // bytes per second
    header.writeShort(1);   // bytes per frame
    header.writeShort(8);   // bits
    header.write("data", 4);
    header.writeInt(int(dataBytes));
    ASSERT_TRUE(file.replaceWithData(header.getData(), header.getDataSize()));
    ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), off_t(header.getDataSize() + dataBytes)),
              0);

    const ChildResult result = analyseWithCappedMemory(file, rlim_t(8) << 30, RLIMIT_DATA);
    ASSERT_TRUE(result.exitedNormally);
    EXPECT_EQ(result.outcome, "outOfMemory");
    EXPECT_EQ(result.reason,
              "There is not enough memory to analyse this file: its 108 hours of audio need "
              "about 70 GB, and at most 8.6 GB can be used here, enough for about 13 hours.");
    EXPECT_TRUE(result.listsEmpty);
}

#endif // !defined(__SANITIZE_ADDRESS__)
