/*
 * Lets a test act inside a modal JUCE window although the modal loop blocks its code. A timer on
 * the message thread keeps firing during that loop and passes the showing alert window to the
 * test's action, which may queue a button click. This needs a running JUCE message loop, so the
 * session must exist first.
 */
#include "ModalWindowDriver.h"

#include <cstdlib>

namespace guitest
{

bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

GuiSession::GuiSession()
{
    // Never called: only JUCE's own main() creates the application.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

GuiSession::~GuiSession()
{
    // Torn down while createInstance is still set, so JUCE counts as standalone until its
    // windowing is gone.
    gui.reset();
    juce::JUCEApplicationBase::createInstance = nullptr;
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!condition())
    {
        // The condition is tested before the clock, so one that already holds succeeds without
        // dispatching any message.
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

bool clickButton(juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            if (button->getButtonText() == text)
            {
                // Only queues the click as a message: the window reacts once the caller is back in
                // the message loop.
                button->triggerClick();
                return true;
            }
    return false;
}

ModalWindowDriver::ModalWindowDriver(std::function<bool(juce::AlertWindow&)> actionToTake)
    : action(std::move(actionToTake))
{
    startTimer(5);
}

ModalWindowDriver::~ModalWindowDriver()
{
    stopTimer();
}

void ModalWindowDriver::timerCallback()
{
    auto* window = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    if (window == nullptr || !window->isShowing())
        return;
    // False leaves the timer running, so the action gets another try at a later tick.
    if (action(*window))
    {
        done = true;
        stopTimer();
    }
}

juce::MouseEvent mouseAt(juce::Component& component, float x, float y)
{
    const juce::Point<float> pos(x, y);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), pos, {},
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &component, &component, now, pos, now, 1, false);
}

} // namespace guitest
