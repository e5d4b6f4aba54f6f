#pragma once

#include "AnalysisLibraryCalls.h"
#include "AnalysisProgress.h"
#include "AnalysisState.h"

#include <juce_core/juce_core.h>

/** How an analysis ended. The lists of the state are filled only after `completed`
    (and may be empty then too, when the libraries found no sections). Every
    outcome from `failed` on is a failure: the lists stay empty and the library
    instances are released. */
enum class AnalysisOutcome
{
    completed,      ///< the whole file went through both libraries
    cancelled,      ///< a cancel request stopped it; file info is the new file's
    unreadableFile, ///< no reader could be made; file info is all zero
    failed,         ///< a library or the reader threw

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

/* Runs one audio file through the section analyser and the beat tracker and
   leaves the outcome in the state.

   The file is read once, in blocks of 1024 samples per channel; after every
   block the progress is stored and onProgress called. Unless cancelled, the
   beats of the tracker go to the section analyser, which yields at most about
   ten section cues and the similar-beat table behind the jump table. The
   lists are committed to the state together at the very end; until then, and
   after any outcome other than `completed`, they are empty.

   Every status a library returns is looked at. A library that refuses the
   file itself (the tracker a rate below 11,025 Hz, the section analyser a rate
   or channel count out of its range) or finds nothing in it (no block, no
   beat) leaves its part empty, and the analysis still completes; any other
   status ends it at once with the outcome that names the step.

   A cancel is seen before every block and between the finishing steps, both
   through progress.cancelRequested and through the exit request of the
   juce::Thread it runs on, so a stopping thread never has to be killed.

   Runs on the calling thread, normally the analysis window's own. The
   libraries are reached through `calls`; only tests pass another table.
*/
AnalysisOutcome analyseAudioFile(AnalysisState& state, juce::File file, AnalysisProgress& progress,
                                 const AnalysisLibraryCalls& calls = libraryCalls());
