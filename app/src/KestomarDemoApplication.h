#pragma once

#include "MainAppWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/* The application: creates the main window when the framework starts it and
   ends when the window is closed. The command line is not read, and any
   number of instances may run side by side.

   A quit requested while the window runs a file dialog or an analysis waits
   until that modal step has been cancelled and has returned: posted at once,
   the quit would stop the nested message loop the step waits in, and the
   program would spin forever.

   @code
   START_JUCE_APPLICATION (kestomarDemoApplication)
   @endcode
*/
class kestomarDemoApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* applicationName = "SDK Demo";

    kestomarDemoApplication() = default;
    ~kestomarDemoApplication() override;

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    /** Creates the main window; without a display, says so and quits instead. */
    void initialise(const juce::String& commandLine) override;
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    /** Quits, once a running file dialog or analysis has been cancelled. */
    void systemRequestedQuit() override;
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    /** The main window; null before initialise() or without a display. */
    MainAppWindow* getMainWindow() noexcept { return mainWindow.get(); }

private:
    std::unique_ptr<MainAppWindow> mainWindow;
};
