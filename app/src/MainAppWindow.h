#pragma once

#include "MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/* The application's one window: 600 by 300 pixels, centred on the main
   display, not resizable, with the native title bar reading "kestomar " and
   the library version. It holds the main panel; its close button asks the
   running application to quit.

   @code
   auto window = std::make_unique<MainAppWindow>();
   @endcode
*/
class MainAppWindow : public juce::DocumentWindow
{
public:
    static constexpr int width = 600;
    static constexpr int height = 300;

    /** Builds, centres and shows the window with its panel; deviceType as for MainComponent. */
    explicit MainAppWindow(std::unique_ptr<juce::AudioIODeviceType> deviceType = nullptr);
    ~MainAppWindow() override;

    /** Asks the running application, if any, to quit. */
    void closeButtonPressed() override;
    /** Keys that reach the window itself go to the panel: until the user clicks
        into it, a freshly activated window keeps the keyboard focus for itself,
        and the space bar must work all the same. */
    bool keyPressed(const juce::KeyPress& key) override;

    /** The panel inside. */
    MainComponent& getMainComponent() noexcept { return *mainComponent; }

private:
    std::unique_ptr<MainComponent> mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainAppWindow)
};
