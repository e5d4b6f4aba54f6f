#pragma once

#include "AnalysisDriver.h"
#include "AnalysisState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/* The modal window titled "Analyse" that analyses one file on a thread of its
   own, with a progress bar and a "Cancel" button.

   The playback engine makes one on the stack for each load and runs it with
   runThread(), which shows the window, keeps the message loop going and
   returns once the analysis has ended, completed or cancelled.

   The analysis thread never touches the bar: it stores its progress in an
   atomic, and a timer on the message thread hands it to the bar, which reads
   its value on the message thread too. A cancel waits for the analysis to
   stop at its next check instead of killing the thread after a time-out, so
   the state and the library instances are never left half-updated.

   @code
   ProcessFileWindow window (file.getFullPathName(), *analysisState);
   window.runThread();
   @endcode
*/
class ProcessFileWindow : public juce::ThreadWithProgressWindow
{
public:
    /** Prepares the window for the file at path; the state is filled, never owned. */
    ProcessFileWindow(const juce::String& path, AnalysisState& analysis);
    /** Stops the analysis, waiting for it however long its current step takes. */
    ~ProcessFileWindow() override;

    /** The analysis, on the window's thread. */
    void run() override;

    /** How the analysis ended; `cancelled` until it has ended. */
    AnalysisOutcome getOutcome() const noexcept { return outcome.load(); }
    /** The progress the analysis last reported, 0 to 1. */
    double getReportedProgress() const noexcept { return reportedProgress.load(); }

private:
    /* Copies the reported progress to the bar, on the message thread. */
    class ProgressRelay : public juce::Timer
    {
    public:
        explicit ProgressRelay(ProcessFileWindow& owner) : window(owner) {}
        void timerCallback() override;

    private:
        ProcessFileWindow& window;
    };

    juce::String path;
    AnalysisState& analysis;
    std::atomic<double> reportedProgress{0.0};
    std::atomic<AnalysisOutcome> outcome{AnalysisOutcome::cancelled};
    ProgressRelay relay{*this};
};
