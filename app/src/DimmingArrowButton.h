#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/* An arrow button that is drawn at half opacity while disabled, as the look-
   and-feel draws the text buttons beside it; the framework's arrow button
   looks the same either way.

   @code
   DimmingArrowButton next ("cueFwd", 0.0f, juce::Colours::black);
   next.setEnabled (false); // drawn faded
   @endcode
*/
class DimmingArrowButton : public juce::ArrowButton
{
public:
    using juce::ArrowButton::ArrowButton;

    /** The opacity of a disabled arrow. */
    static constexpr float disabledAlpha = 0.5f;

protected:
    void enablementChanged() override
    {
        setAlpha(isEnabled() ? 1.0f : disabledAlpha);
        juce::ArrowButton::enablementChanged();
    }
};
