// Whether the analysis of a length fits in memory, from the length alone: the
// estimate against the peaks measured on real runs, and the reason given when
// it does not fit.

#include "AnalysisMemory.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint64_t gigabyte = 1000 * 1000 * 1000;

// The estimate lies at or above the measured peaks (kestomar-analyse, Release,
// 11,025 Hz mono) and within a third of them: it refuses nothing that fits.
TEST(AnalysisMemory, theEstimateFollowsTheMeasuredPeaks)
{
    const struct
    {
        double seconds;
        double measuredMegabytes;
    } runs[] = {{60.0, 24.3}, {600.0, 167.8}, {1800.0, 330.8}, {3600.0, 643.6}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.seconds);
        const double estimated = double(analysisMemoryBytes(run.seconds)) / 1.0e6;
        EXPECT_GE(estimated, run.measuredMegabytes);
        EXPECT_LE(estimated, run.measuredMegabytes * 4.0 / 3.0 + 40.0);
    }
}

TEST(AnalysisMemory, aLengthThatDoesNotFitIsRefusedSayingWhatFits)
{
    const struct
    {
        double seconds;
        uint64_t usable;
        const char* reason; // "" when it fits
    } cases[] = {
        {600.0, 8 * gigabyte, ""},
        {10.0 * 3600.0, 23 * gigabyte, ""},
        // The 4 GB header of 8-bit mono at 11,025 Hz: 108 hours.
        {4294967040.0 / 11025.0, 23 * gigabyte,
         "There is not enough memory to analyse this file: its 108 hours of audio need about "
         "70 GB, and at most 23 GB can be used here, enough for about 35 hours."},
        {4294967040.0 / 11025.0, 8 * gigabyte,
         "There is not enough memory to analyse this file: its 108 hours of audio need about "
         "70 GB, and at most 8.0 GB can be used here, enough for about 12 hours."},
        {3.0 * 3600.0, 1 * gigabyte,
         "There is not enough memory to analyse this file: its 3.0 hours of audio need about "
         "2.0 GB, and at most 1.0 GB can be used here, enough for about 87 minutes."},
        {600.0, 100'000'000,
         "There is not enough memory to analyse this file: its 10 minutes of audio need about "
         "168 MB, and at most 100 MB can be used here, enough for about 4 minutes."},
        {60.0, 65'000'000,
         "There is not enough memory to analyse this file: its 60 seconds of audio need about "
         "71 MB, and at most 65 MB can be used here, enough for about 28 seconds."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(findMemoryShortfall(c.seconds, c.usable), juce::String(c.reason));
    }
}
} // namespace
