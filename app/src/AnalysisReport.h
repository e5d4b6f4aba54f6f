#pragma once

#include "AnalysisDriver.h"

#include <juce_core/juce_core.h>

/* What the waveform display says after an analysis, chosen from how it ended.

   With two or more section cues the waveform carries the sections and only a
   notice (a truncated file, samples read as silence) runs along its top. With
   fewer, a message over the waveform names the cause that holds: a cancel, a
   refusal or failure, a file without music or cut short, a file too short for
   sections, or music that sounds alike throughout. "Too short" is said only
   of a file whose beats are too few for the section analysis.

   @code
   const auto report = describeAnalysis (engine.getLastOutcome(), engine.getLastOutcomeReason(),
                                         numCues, numBeats);
   display.showMessage (report.message);
   @endcode
*/
struct AnalysisReport
{
    juce::String message; ///< centred over the waveform; empty when sections were found
    juce::String notice;  ///< along the top of a waveform that stays usable; may be empty
};

namespace analysisreport
{
/** The message of a file whose beats are too few for sections. */
constexpr const char* shortFile =
    "File is too short\nand contains only one cuepoint or none.\ntry a longer one";
/** The message of a file with beats enough but no change of sound to cut at. */
constexpr const char* noSections =
    "No sections were found:\nthe music sounds alike throughout\nand contains only one cuepoint "
    "or none.";
/** The message after the user cancelled the analysis. */
constexpr const char* cancelled =
    "The analysis was cancelled.\nThe whole file is shown as one zone; it plays,\nbut has no "
    "sections to jump between.";
/** The sentence added to a truncated file's reason when its data gave no sections. */
constexpr const char* noSectionsInData = "No sections were found in the data present.";

/** The fewest beats the section analyser makes sections of: its novelty curve
    needs 64 values, and a summary over the beats gives 17 fewer than beats. */
constexpr int minBeatsForSections = 81;
} // namespace analysisreport

/** The report for an analysis that ended as `outcome` with `reason`, gave
    `numCues` section cues and found `numBeats` beats. */
AnalysisReport describeAnalysis(AnalysisOutcome outcome, const juce::String& reason, int numCues,
                                int numBeats);
