/*
 * Builds the fixed-size window around the panel it owns, and passes on the close button and key
 * presses.
 */
#include "MainAppWindow.h"

#include "KestomarDemoApplication.h"

MainAppWindow::MainAppWindow(std::unique_ptr<juce::AudioIODeviceType> deviceType)
    : juce::DocumentWindow(kestomarDemoApplication::applicationName, juce::Colour(0xffd3d3d3),
                           juce::DocumentWindow::allButtons, true),
      mainComponent(std::make_unique<MainComponent>(std::move(deviceType)))
{
    // Without a display there is no area to centre on; the window then keeps
    // its size at the origin.
    juce::Rectangle<int> area(0, 0, width, height);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;

    // Half the window is taken from the area's centre: a 1920 by 1080 area at the origin gives x
    // 960 - 300 = 660 and y 540 - 150 = 390.
    setBounds(area.getX() + area.getWidth() / 2 - width / 2,
              area.getY() + area.getHeight() / 2 - height / 2, width, height);
    setVisible(true);
    setResizeLimits(width, height, juce::jmax(width, area.getWidth()),
                    juce::jmax(height, area.getHeight()));
    setResizable(false, false);
    setUsingNativeTitleBar(true);
    setName(MainComponent::getVersionText());
    setContentNonOwned(mainComponent.get(), false);
}

MainAppWindow::~MainAppWindow()
{
    // The window holds the panel as non-owned content, so it must let go of the pointer before the
    // panel is deleted.
    clearContentComponent();
    mainComponent.reset();
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

bool MainAppWindow::keyPressed(const juce::KeyPress& key)
{
    return mainComponent->keyPressed(key) || juce::DocumentWindow::keyPressed(key);
}
