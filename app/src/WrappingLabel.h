#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/* A label that wraps its text at word boundaries and shrinks its font until
   the whole text fits, so a long message is never cut off or squeezed.

   The font height runs from the largest given down to the smallest, a pixel
   at a time, and is chosen anew whenever the text or the size changes. Lines
   break at the explicit line breaks of the text and wherever a word would
   cross the right edge; the block of lines is placed by the justification.
   What does not fit even at the smallest height is drawn anyway and clipped,
   so owners size the label with heightFor().

   @code
   WrappingLabel message (24.0f, 12.0f);
   message.setJustificationType (juce::Justification::centred);
   message.setText (longText, juce::dontSendNotification);
   @endcode
*/
class WrappingLabel : public juce::Label
{
public:
    WrappingLabel(float largestFontHeight, float smallestFontHeight, const juce::String& text = {});

    /** The height, in pixels, of the text wrapped at `width` in `font`. */
    static float textHeight(const juce::Font& font, const juce::String& text, float width);

    /** The height the label needs to show its whole text at the given width in its
        largest font, borders included. */
    int heightFor(int width) const;

    /** The font height now in use. */
    float getFittedFontHeight() const { return getFont().getHeight(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    void textWasChanged() override;

private:
    void fitFont();
    juce::Rectangle<float> textArea() const;

    float largest;
    float smallest;
};
