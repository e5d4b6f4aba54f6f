#include "AnalysisReport.h"

AnalysisReport describeAnalysis(AnalysisOutcome outcome, const juce::String& reason, int numCues,
                                int numBeats)
{
    if (numCues >= 2)
        return {{}, outcome == AnalysisOutcome::cancelled ? juce::String() : reason};

    if (outcome == AnalysisOutcome::cancelled)
        return {analysisreport::cancelled, {}};

    // Refused, failed or without music: the reason is the whole story.
    if (!wasAnalysed(outcome) || outcome == AnalysisOutcome::noMusic)
        return {reason.isNotEmpty() ? reason : describeOutcome(outcome), {}};

    if (outcome == AnalysisOutcome::truncated)
    {
        // A reason that already says no beat was found needs nothing more.
        const juce::String said = reason.isNotEmpty() ? reason : describeOutcome(outcome);
        return {numBeats > 0 ? said + "\n" + analysisreport::noSectionsInData : said, {}};
    }

    // Completed: too few beats for sections, or sections that never change.
    // A reason of its own (samples read as silence) stays as the notice.
    const bool shortFile = numBeats < analysisreport::minBeatsForSections;
    return {shortFile ? analysisreport::shortFile : analysisreport::noSections, reason};
}
