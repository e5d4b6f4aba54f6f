#include "ProcessFileWindow.h"

namespace
{
// The bar is repainted at about this pace anyway.
constexpr int relayIntervalMs = 50;

// A cancel waits for the analysis to reach its next check; a negative time-out
// tells the thread to wait as long as that takes, never to kill it.
constexpr int waitUntilStopped = -1;
} // namespace

ProcessFileWindow::ProcessFileWindow(const juce::String& pathToAnalyse, AnalysisState& state)
    : juce::ThreadWithProgressWindow("Analyse", true, true, waitUntilStopped), path(pathToAnalyse),
      analysis(state)
{
    relay.startTimer(relayIntervalMs);
}

ProcessFileWindow::~ProcessFileWindow()
{
    relay.stopTimer();
    stopThread(waitUntilStopped);
}

void ProcessFileWindow::run()
{
    AnalysisProgress progress;
    progress.onProgress = [this, &progress]
    {
        reportedProgress.store(double(progress.progress.load()));
        progress.cancelRequested.store(threadShouldExit());
    };
    outcome.store(analyseAudioFile(analysis, juce::File(path), progress));
}

void ProcessFileWindow::ProgressRelay::timerCallback()
{
    window.setProgress(window.reportedProgress.load());
}
