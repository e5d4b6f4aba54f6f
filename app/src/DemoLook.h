#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/* The application's flat grey look.

   Installed once as the default look-and-feel by the main panel, so it also
   draws the analysis window's progress bar and button and the waveform
   display's buttons, labels and scroll bar. Buttons get a white-to-light-grey
   gradient whatever their own colour; the colour only sets the strength of
   the outline.

   @code
   DemoLook look;
   juce::LookAndFeel::setDefaultLookAndFeel (&look);
   @endcode
*/
class DemoLook : public juce::LookAndFeel_V2
{
public:
    /** Sets the greys of labels, text buttons, scroll bars, progress bars and combo boxes. */
    DemoLook();

    /** Gradient fill with a light inner and a dark outer outline; nothing for a 1-pixel button. */
    void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                              const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;

    /** Tick box at the left, then the text right-aligned; half opacity when disabled. */
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                          bool isDown) override;

    /** A 20-pixel rounded box always at (3, 3), with a black square when ticked. */
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                     float h, bool ticked, bool isEnabled, bool isHighlighted,
                     bool isDown) override;

    /** Draws nothing: menus keep the colour of whatever lies beneath. */
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;

    /** Flat box with an outline (2-pixel frame when focused) and a double-triangle arrow. */
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

    /** A flat bar for progress in [0, 1); the framework's animation otherwise. */
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                         double progress, const juce::String& text) override;
};
