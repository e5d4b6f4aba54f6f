#pragma once

#include "AnalysisLibraryCalls.h"
#include "AnalysisProgress.h"
#include "AnalysisState.h"

#include <juce_core/juce_core.h>

/** How an analysis ended. The lists of the state are filled only after `completed`
    and `truncated` (and may be empty then too, when the libraries found no
    sections). From `notFound` on the file was refused before a sample was read:
    the file info is all zero, except for a sample rate the beat tracker does not
    take (`unsupportedFormat`), found once the file is open: the file can still be
    shown and played, so its info stays. From `failed` on a library or the reader failed:
    the lists stay empty and the library instances are released. Every outcome
    but `completed` comes with a reason (AnalysisState::getOutcomeReason); so does
    `completed` when samples that were not finite numbers were read as silence. */
enum class AnalysisOutcome
{
    completed, ///< the whole file went through both libraries
    truncated, ///< the file ends before its header says, or shrank while it was read:
               ///< analysed over the data present
    noMusic,   ///< analysed, but no beat anywhere: silence, a constant signal, noise, no samples
    cancelled, ///< a cancel request stopped it; file info is the new file's

    // The file was refused before a sample was read (file info is all zero).
    notFound,          ///< nothing at that path, or it cannot be opened
    noPermission,      ///< the file may not be read
    notRegularFile,    ///< a folder, a pipe or a device
    unsupportedFormat, ///< not a format or encoding the application reads (the reason says which)
    corruptHeader,     ///< a header field contradicts itself or the file (the reason names it)

    failed,      ///< a library or the reader threw, or a decoder could not be loaded
    outOfMemory, ///< memory ran out: a library said so, or an allocation failed

    // A library reported a failure at one step (file info is the new file's).
    sectionAnalyserNotCreated,   ///< createKestomar
    sectionAnalyserInputFailed,  ///< KestomarIf::process
    sectionAnalyserFinishFailed, ///< KestomarIf::finishProcess
    sectionAnalysisFailed,       ///< KestomarIf::analyseBeats
    sectionResultFailed,         ///< createKestomarResult or KestomarIf::getResult
    trackerNotCreated,           ///< createPendrel
    trackerInputFailed,          ///< processPendrel
    trackerFlushFailed,          ///< flushPendrel
    trackerAnalysisFailed,       ///< analysePendrel
    trackerBeatsFailed           ///< getPendrelBeats
};

/** The outcome's name as written above, e.g. "trackerFlushFailed". */
const char* getOutcomeName(AnalysisOutcome outcome);

/** A sentence that says what the outcome means, for outcomes without a reason of
    their own; empty for `completed`. */
juce::String describeOutcome(AnalysisOutcome outcome);

/** True for the outcomes whose lists the analysis filled: `completed` and `truncated`
    (`noMusic` too, whose lists are empty). */
inline bool wasAnalysed(AnalysisOutcome outcome)
{
    return outcome == AnalysisOutcome::completed || outcome == AnalysisOutcome::truncated ||
           outcome == AnalysisOutcome::noMusic;
}

/* Runs one audio file through the section analyser and the beat tracker and
   leaves the outcome in the state.

   The file is opened through openCheckedAudioFile(): a file that is missing,
   unreadable, not a regular file, of an unsupported format or with a corrupt
   header is refused before a sample is read, and a truncated one is read over
   the data it holds, never padded; so is one that shrinks while it is read
   (`truncated`, with the file info's length cut to the samples analysed). A
   sample that is not a finite number is read as 0, and the reason of an
   analysis that went through says how many were. It is read once, in blocks of 1024 samples
   per channel; after every block the progress is stored and onProgress
   called. Unless cancelled, the beats of the tracker go to the section
   analyser, which yields at most about ten section cues and the similar-beat
   table behind the jump table. The lists are committed to the state together
   at the very end; until then, and after any outcome other than `completed`
   and `truncated`, they are empty.

   Every status a library returns is looked at. A rate the tracker refuses
   (below 11,025 Hz) refuses the file as `unsupportedFormat`, with a reason
   that names the rate and the range taken: without beats there is nothing to
   analyse. A section analyser that refuses the file (a rate or channel count
   out of its range) leaves its part empty, and the analysis still completes.
   A file without samples, or in which the tracker finds no
   beat, ends as `noMusic` (with a reason of its own when the channels cancel
   out in the mix both libraries hear). A length whose analysis cannot fit in
   memory is refused as `outOfMemory` before a sample is read, the file info
   kept; a library that runs out of memory, or an allocation that fails, ends
   it the same way. Any other status ends it at once with the outcome that
   names the step.

   A cancel is seen before every block and between the finishing steps, both
   through progress.cancelRequested and through the exit request of the
   juce::Thread it runs on, so a stopping thread never has to be killed.

   Runs on the calling thread, normally the analysis window's own. The
   libraries are reached through `calls`; only tests pass another table.
*/
AnalysisOutcome analyseAudioFile(AnalysisState& state, juce::File file, AnalysisProgress& progress,
                                 const AnalysisLibraryCalls& calls = libraryCalls());
