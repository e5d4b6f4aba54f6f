#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/* Helpers for tests that run modal windows under an X display (Xvfb in CI).

   A modal loop blocks the test until the window closes, so whatever the test
   wants done inside the window is set up beforehand as a ModalWindowDriver,
   whose timer keeps looking for the modal alert window and hands it to the
   action until the action reports that it is done.

   @code
   ModalWindowDriver cancel ([] (juce::AlertWindow& w) { return clickButton (w, "Cancel"); });
   engine.loadAndAnalyseFile (file); // returns once the window has closed
   @endcode
*/
namespace guitest
{

/** True when an X display is there to open windows on. */
bool haveDisplay();

/* JUCE set up for windows as in the application. JUCE gives X its thread
   support and its error handlers only in a standalone application; without
   them the first harmless X error (a window-manager atom that Xvfb lacks)
   ends the process. So the test claims to be one while it runs. */
class GuiSession
{
public:
    GuiSession();
    ~GuiSession();

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** Keeps the message loop running until condition() holds or timeoutMs passes;
    returns whether it held. */
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs);

/** Clicks the window's button with this text, as the user would; false without one. */
bool clickButton(juce::AlertWindow& window, const juce::String& text);

/** Offers the currently modal alert window to an action every few milliseconds. */
class ModalWindowDriver : private juce::Timer
{
public:
    /** The action returns true once it has done its work; it is not called again. */
    explicit ModalWindowDriver(std::function<bool(juce::AlertWindow&)> action);
    ~ModalWindowDriver() override;

    /** True once the action has reported its work done. */
    bool isDone() const noexcept { return done; }

private:
    void timerCallback() override;

    std::function<bool(juce::AlertWindow&)> action;
    bool done = false;
};

/** Base of the fixtures whose tests open windows: skips them without an X
    display and otherwise holds a GuiSession, which the fixture's own members
    (windows, engines) are destroyed before. */
class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        gui = std::make_unique<GuiSession>();
    }

    std::unique_ptr<GuiSession> gui;
};

/** A left-button mouse event at (x, y) of the component, to hand to its mouse callbacks. */
juce::MouseEvent mouseAt(juce::Component& component, float x, float y);

} // namespace guitest
