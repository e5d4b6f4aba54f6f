// What the display says after each way an analysis can end: the cause that
// holds, and "too short" only for a file whose beats are too few for sections.

#include "AnalysisReport.h"

#include <gtest/gtest.h>

namespace
{

using Outcome = AnalysisOutcome;

// Also catches the misspelling "to short", in upper or lower case, so that a wrong message cannot
// slip past by its spelling.
bool saysTooShort(const juce::String& text)
{
    return text.containsIgnoreCase("too short") || text.containsIgnoreCase("to short");
}

TEST(AnalysisReport, namesTheCauseThatHolds)
{
    const juce::String truncated =
        "Truncated: the data chunk announces 441000 bytes. It was analysed over the data present.";
    const juce::String truncatedNoBeat =
        "Truncated: the data chunk announces 441000 bytes. It was "
        "analysed over the data present, and no beat was found in it.";
    // Taken from describeOutcome() itself, as in the cancelled and failed rows: the table checks
    // which text is chosen, not how it is worded.
    const juce::String noMusic = describeOutcome(Outcome::noMusic);
    const juce::String nonFinite = "3 samples were not finite numbers and were read as silence.";
    const juce::String rate = "Unsupported format: a sample rate of 8000 Hz.";
    const struct
    {
        const char* what;
        Outcome outcome;
        juce::String reason;
        int cues, beats;
        juce::String message, notice;
    } cases[] = {
        {"sections", Outcome::completed, {}, 6, 120, {}, {}},
        {"sections, truncated", Outcome::truncated, truncated, 4, 120, {}, truncated},
        {"sections, silent samples", Outcome::completed, nonFinite, 4, 120, {}, nonFinite},
        {"cancelled",
         Outcome::cancelled,
         describeOutcome(Outcome::cancelled),
         0,
         0,
         analysisreport::cancelled,
         {}},
        {"silence or noise", Outcome::noMusic, noMusic, 0, 0, noMusic, {}},
        {"no samples",
         Outcome::noMusic,
         "The file holds no samples.",
         0,
         0,
         "The file holds no samples.",
         {}},
        {"truncated, beats",
         Outcome::truncated,
         truncated,
         1,
         50,
         truncated + "\n" + analysisreport::noSectionsInData,
         {}},
        {"truncated, no beat", Outcome::truncated, truncatedNoBeat, 0, 0, truncatedNoBeat, {}},
        {"refused", Outcome::unsupportedFormat, rate, 0, 0, rate, {}},
        {"failed",
         Outcome::trackerFlushFailed,
         {},
         0,
         0,
         describeOutcome(Outcome::trackerFlushFailed),
         {}},
        {"short", Outcome::completed, {}, 1, 20, analysisreport::shortFile, {}},
        {"just too short",
         Outcome::completed,
         {},
         1,
         analysisreport::minBeatsForSections - 1,
         analysisreport::shortFile,
         {}},
        {"long, alike throughout",
         Outcome::completed,
         {},
         1,
         analysisreport::minBeatsForSections,
         analysisreport::noSections,
         {}},
        {"short, silent samples", Outcome::completed, nonFinite, 0, 20, analysisreport::shortFile,
         nonFinite},
    };
    for (const auto& c : cases)
    {
        const auto report = describeAnalysis(c.outcome, c.reason, c.cues, c.beats);
        // EXPECT and not ASSERT, so one wrong row does not hide those after it; c.what names the
        // row in the output.
        EXPECT_EQ(report.message, c.message) << c.what;
        EXPECT_EQ(report.notice, c.notice) << c.what;
        if (c.message != analysisreport::shortFile)
        {
            EXPECT_FALSE(saysTooShort(report.message)) << c.what;
        }
    }
}

TEST(AnalysisReport, shortFileMessageIsSpelledRightWithoutIndentedLines)
{
    const juce::String message = analysisreport::shortFile;
    EXPECT_TRUE(message.startsWith("File is too short")) << message;
    // These texts may run over several lines, and spaces that indent a string in the source would
    // show up in the display. Each text is therefore split at its line breaks and the start of
    // each line is checked, the first one included.
    for (const auto* text :
         {analysisreport::shortFile, analysisreport::noSections, analysisreport::cancelled})
    {
        juce::StringArray lines;
        lines.addLines(text);
        for (const auto& line : lines)
            EXPECT_FALSE(line.startsWithChar(' ')) << text;
    }
}

} // namespace
