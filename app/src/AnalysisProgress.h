#pragma once

#include <atomic>
#include <functional>

/* The link between one running analysis and whoever watches it.

   The caller makes one record per analysis and hands it to analyseAudioFile(),
   which stores the fraction of the file handed to the libraries after every
   block and then calls onProgress on the analysing thread. Setting
   cancelRequested (from any thread) stops the analysis at the next check:
   before each block and between the finishing steps.

   @code
   AnalysisProgress progress;
   progress.onProgress = [&] { bar = progress.progress.load(); };
   analyseAudioFile (*state, file, progress);
   @endcode
*/
struct AnalysisProgress
{
    /** 0 at the start; after every block the fraction of the file handed over, at most 1. */
    std::atomic<float> progress{0.0f};

    /** Once true, no further block is handed over and the analysis ends without a result. */
    std::atomic<bool> cancelRequested{false};

    /** Called on the analysing thread after every block, once progress has been stored. */
    std::function<void()> onProgress;
};
