#include "KestomarDemoApplication.h"

#include <iostream>

kestomarDemoApplication::~kestomarDemoApplication()
{
    mainWindow.reset();
}

void kestomarDemoApplication::initialise(const juce::String&)
{
    // A window needs a screen; without one the framework would fail on the
    // first component it puts on the desktop.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "kestomar: no display to open the window on (is DISPLAY set?)\n";
        setApplicationReturnValue(1);
        quit();
        return;
    }
    mainWindow = std::make_unique<MainAppWindow>();
}

void kestomarDemoApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getMainComponent().requestQuit([] { quit(); });
    else
        quit();
}
