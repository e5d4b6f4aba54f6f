/*
 * Checks two input guards with tables of cases. The first test changes default parameters and
 * looks for a fragment of the text that findPendrelParameterFault returns, where an empty text
 * means no fault. The second makes a small file, a FIFO and a folder in the temporary directory,
 * reads the file at its cap, then expects each refused path to throw a runtime error whose message
 * holds the listed text. What it made is removed at the end.
 */
#include "PendrelParameters.h"
#include "PendrelRegularFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvale;

namespace
{

TEST(PendrelParameterCheck, namesTheFirstValueOutOfItsRange)
{
    // NaN compares false with both ends of a range, so a check that asks whether a value is below
    // or above its limits would let it through; the nan cases pin that it is refused.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        std::function<void(PendrelParameters&)> change;
        const char* fault; ///< a fragment of the message; empty for parameters that are fine
    } cases[] = {
        {[](PendrelParameters&) {}, ""},
        {[](PendrelParameters& p) { p.minBpm = 50.0f, p.maxBpm = 250.0f; }, ""},
        {[](PendrelParameters& p) { p.transitionLambda = 0.0f; }, ""},
        {[](PendrelParameters& p) { p.meterStayProbability = 0.0f; }, ""},
        {[](PendrelParameters& p) { p.meterStayProbability = 1.0f; }, ""},
        {[](PendrelParameters& p) {
             // 1 and 10 are accepted while the cases below refuse 0 and 11, which pins both ends
             // of the allowed bar lengths.
             p.beatsPerBar = {1, 10};
         },
         ""},
        // The tempo range createPendrel takes: 1 BPM would make a state space of gigabytes.
        {[](PendrelParameters& p) { p.minBpm = 1.0f; }, "minBpm is 1; it must be at least 50"},
        {[](PendrelParameters& p) { p.minBpm = 49.9f; }, "minBpm is 49.9"},
        {[&](PendrelParameters& p) { p.minBpm = nan; }, "minBpm is nan"},
        {[](PendrelParameters& p) { p.maxBpm = 250.5f; }, "maxBpm is 250.5"},
        {[](PendrelParameters& p) { p.maxBpm = 60.0f; }, "maxBpm is 60; it must be above minBpm"},
        {[&](PendrelParameters& p) { p.maxBpm = inf; }, "maxBpm is inf"},
        {[](PendrelParameters& p) { p.beatsPerBar = {}; }, "beatsPerBar is empty"},
        {[](PendrelParameters& p) {
             p.beatsPerBar = {0, 4};
         },
         "beatsPerBar holds 0"},
        {[](PendrelParameters& p) {
             p.beatsPerBar = {3, 11};
         },
         "beatsPerBar holds 11"},
        {[](PendrelParameters& p) {
             // The two 4s are not neighbours, so comparing adjacent entries alone would miss the
             // repeat.
             p.beatsPerBar = {4, 3, 4};
         },
         "repeats a bar length"},
        {[](PendrelParameters& p) { p.transitionLambda = -1.0f; }, "transitionLambda is -1"},
        {[&](PendrelParameters& p) { p.transitionLambda = inf; }, "transitionLambda is inf"},
        {[](PendrelParameters& p) { p.meterStayProbability = 2.0f; }, "meterStayProbability is 2"},
        {[](PendrelParameters& p) { p.meterStayProbability = -0.5f; },
         "meterStayProbability is -0.5"},
        {[&](PendrelParameters& p) { p.meterStayProbability = nan; },
         "meterStayProbability is nan"},
        {[](PendrelParameters& p) { p.observationLambda = 1.0f; }, "observationLambda is 1"},
        {[](PendrelParameters& p) { p.downbeatContrast = 0.0f; }, "downbeatContrast is 0"},
        {[&](PendrelParameters& p) { p.downbeatContrast = nan; }, "downbeatContrast is nan"},
    };
    for (const auto& c : cases)
    {
        // Fresh defaults for each case, so that a change cannot leak into the next one.
        PendrelParameters parameters;
        c.change(parameters);
        const std::string fault = findPendrelParameterFault(parameters);
        // Searching for an empty fragment succeeds in any text, so parameters that are fine need
        // an exact comparison instead.
        if (std::string(c.fault).empty())
            EXPECT_EQ(fault, "") << "minBpm " << parameters.minBpm;
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault << "\nexpected " << c.fault;
    }
}

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "pendrel_regular_file_" + name;
}

TEST(PendrelRegularFile, readsOnlyRegularFilesUpToTheirCap)
{
    const std::string small = tempPath("small.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(small, std::ios::binary) << "{\"a\": 1}";
    const std::string fifo = tempPath("fifo");
    ::unlink(fifo.c_str());
    // mkfifo fails when the path exists, so a leftover from an aborted run has to be unlinked
    // first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = tempPath("folder");
    ::mkdir(folder.c_str(), 0700);

    // The file holds exactly 8 bytes, so the cap is inclusive: 8 reads it, and the 7 in the first
    // refusal does not.
    EXPECT_EQ(readRegularFile(small, 8, "model"), "{\"a\": 1}");
    const struct
    {
        std::string path;
        std::uint64_t cap;
        std::string message;
    } refusals[] = {
        {small, 7, "model " + small + " holds 8 bytes, more than the 7"},
        {"/dev/zero", 1u << 20, "model /dev/zero is not a regular file"},
        {fifo, 1u << 20, "is not a regular file"}, // and does not wait for a writer
        {folder, 1u << 20, "is not a regular file"},
        {tempPath("missing"), 1u << 20, "cannot be opened: No such file or directory"},
    };
    for (const auto& r : refusals)
    {
        // An exception of another type is not caught here and fails the test as well.
        try
        {
            readRegularFile(r.path, r.cap, "model");
            ADD_FAILURE() << r.path << " was read";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos)
                << e.what() << "\nexpected " << r.message;
        }
    }
    ::unlink(small.c_str());
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}

} // namespace
