#pragma once

#include "AnalysisProgress.h"
#include "AnalysisState.h"

#include <juce_core/juce_core.h>

/** How an analysis ended. The lists of the state are filled only after `completed`
    (and may be empty then too, when the libraries found no sections). */
enum class AnalysisOutcome
{
    completed,      ///< the whole file went through both libraries
    cancelled,      ///< a cancel request stopped it; file info is the new file's
    unreadableFile, ///< no reader could be made; file info is all zero
    failed          ///< a library or the reader threw; the library instances are released
};

/* Runs one audio file through the section analyser and the beat tracker and
   leaves the outcome in the state.

   The file is read once, in blocks of 1024 samples per channel; after every
   block the progress is stored and onProgress called. Unless cancelled, the
   beats of the tracker go to the section analyser, which yields at most about
   ten section cues and the similar-beat table behind the jump table. The
   lists are committed to the state together at the very end; until then, and
   after any outcome other than `completed`, they are empty.

   A cancel is seen before every block and between the finishing steps, both
   through progress.cancelRequested and through the exit request of the
   juce::Thread it runs on, so a stopping thread never has to be killed.

   Runs on the calling thread, normally the analysis window's own.
*/
AnalysisOutcome analyseAudioFile(AnalysisState& state, juce::File file, AnalysisProgress& progress);
