/*
 * Paints buttons, tick boxes, combo boxes and progress bars in greys. The constructor stores
 * colours by id in the look-and-feel, and the combo box, progress bar and toggle text fetch theirs
 * through findColour(), so a colour set on a single component can still win. Button fills and tick
 * boxes use fixed colours instead and ignore such settings. The drawing methods keep no state
 * between calls; everything they need arrives as arguments.
 */
#include "DemoLook.h"

namespace
{
const juce::Colour lightGrey(0xffe6e6e6);
const juce::Colour midGrey(0xff969696);
} // namespace

DemoLook::DemoLook()
{
    setColour(juce::Label::textColourId, juce::Colour(0xff4b4b4b));
    // On and off share one grey, so toggling a text button leaves its text colour unchanged.
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xff333333));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xff333333));
    setColour(juce::ScrollBar::backgroundColourId, lightGrey);
    setColour(juce::ScrollBar::trackColourId, lightGrey);
    setColour(juce::ScrollBar::thumbColourId, midGrey);
    setColour(juce::ProgressBar::foregroundColourId, midGrey);
    setColour(juce::ComboBox::backgroundColourId, lightGrey);
    setColour(juce::ComboBox::buttonColourId, midGrey);
    setColour(juce::ComboBox::outlineColourId, midGrey);
    setColour(juce::ComboBox::arrowColourId, midGrey);
}

void DemoLook::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                    const juce::Colour& backgroundColour, bool isHighlighted,
                                    bool isDown)
{
    // This colour is never painted itself: only its alpha and brightness are used, for the
    // outlines. With an opaque background and no hover or press, the black outline gets alpha 0.4
    // * 0.9 = 0.36 when enabled and 0.4 * 0.5 = 0.2 when disabled.
    auto base =
        backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
            .withMultipliedAlpha(button.isEnabled() ? 0.9f : 0.5f);
    if (isDown)
        base = base.contrasting(0.2f);
    else if (isHighlighted)
        base = base.contrasting(0.1f);

    // One pixel less than the button, with the path starting at 0.5, keeps the 1-pixel stroke
    // inside the bounds: at width 80 the path runs from 0.5 to 79.5 and the stroke covers 0 to 80.
    // The early return also keeps h from being zero where it divides below.
    const float w = (float)button.getWidth() - 1.0f;
    const float h = (float)button.getHeight() - 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        return;

    // A corner stays square where the button touches a neighbour, so a row
    // of connected buttons reads as one bar.
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();
    juce::Path outline;
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, 4.0f, 4.0f, !(left || top), !(right || top),
                                !(left || bottom), !(right || bottom));

    g.setGradientFill(
        juce::ColourGradient(lightGrey, w / 2.0f, h, juce::Colours::white, w / 2.0f, 0.0f, false));
    g.fillPath(outline);

    const float alpha = base.getFloatAlpha();
    const float brightness = base.getBrightness();
    g.setColour(juce::Colours::white.withAlpha(0.4f * alpha * brightness * brightness));
    // Shifting down and then squeezing puts the light line inside the dark one at top and bottom.
    // For a 20-pixel button h is 19, so the edges at 0.5 and 19.5 move to about 1.4 and 18.8. The
    // sides do not move, so the dark stroke must come second to cover them.
    g.strokePath(outline, juce::PathStrokeType(1.0f),
                 juce::AffineTransform::translation(0.0f, 1.0f).scaled(1.0f, (h - 1.6f) / h));

    g.setColour(juce::Colours::black.withAlpha(0.4f * alpha));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

void DemoLook::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                                bool isDown)
{
    const float fontSize = juce::jmin((float)button.getHeight() * 0.75f, 15.0f);
    const float tickWidth = fontSize * 1.1f;

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(fontSize);

    {
        // The tick box sets colours of its own; the text keeps the button's.
        juce::Graphics::ScopedSaveState keepTextColour(g);
        // The rectangle passed here has no effect on this class's drawTickBox(); tickWidth matters
        // only for where the text starts.
        drawTickBox(g, button, 4.0f, ((float)button.getHeight() - tickWidth) * 0.5f, tickWidth,
                    tickWidth, button.getToggleState(), button.isEnabled(), isHighlighted, isDown);
    }

    // Fades the text alone, since the box is already drawn.
    if (!button.isEnabled())
        g.setOpacity(0.5f);

    const int textX = juce::roundToInt(tickWidth) + 5;
    const int textW = juce::jmax(0, juce::jmax(0, button.getWidth() - textX) - 2);
    g.drawFittedText(button.getButtonText(), textX, 0, textW, button.getHeight(),
                     juce::Justification::centredRight, 10);
}

void DemoLook::drawTickBox(juce::Graphics& g, juce::Component&, float, float, float, float,
                           bool ticked, bool, bool, bool)
{
    g.setColour(midGrey);
    g.drawRoundedRectangle(3.0f, 3.0f, 20.0f, 20.0f, 4.0f, 1.0f);

    if (ticked)
    {
        const juce::Rectangle<float> mark(8.0f, 8.0f, 10.0f, 10.0f);
        g.setColour(juce::Colours::black);
        g.drawRect(mark, 1.0f);
        g.fillRect(mark);
    }
}

// The empty body keeps the base class from filling the menu.
void DemoLook::drawPopupMenuBackground(juce::Graphics&, int, int) {}

void DemoLook::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX,
                            int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    // Passing false ignores focus held by a child component.
    if (box.isEnabled() && box.hasKeyboardFocus(false))
    {
        g.setColour(box.findColour(juce::ComboBox::buttonColourId));
        g.drawRect(0, 0, width, height, 2);
    }
    else
    {
        g.setColour(box.findColour(juce::ComboBox::outlineColourId));
        g.drawRect(0, 0, width, height);
    }

    const float bx = (float)buttonX;
    const float by = (float)buttonY;
    const float bw = (float)buttonW;
    const float bh = (float)buttonH;
    // The tips lie at 0.25 and 0.75 of the button height and the bases at 0.45 and 0.55. In a
    // 20-pixel button at y = 0 the triangles span 5 to 9 and 11 to 15, leaving a gap between them.
    const float upperTip = 0.45f - 0.2f;
    const float lowerTip = 0.55f + 0.2f;
    juce::Path arrows;
    arrows.addTriangle(bx + bw * 0.5f, by + bh * upperTip, bx + bw * 0.7f, by + bh * 0.45f,
                       bx + bw * 0.3f, by + bh * 0.45f);
    arrows.addTriangle(bx + bw * 0.5f, by + bh * lowerTip, bx + bw * 0.7f, by + bh * 0.55f,
                       bx + bw * 0.3f, by + bh * 0.55f);

    g.setColour(box.findColour(juce::ComboBox::arrowColourId)
                    .withMultipliedAlpha(box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath(arrows);
}

void DemoLook::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                               double progress, const juce::String& text)
{
    // Negative, complete and non-numeric values all mean "no known fraction":
    // the framework's moving stripes say "busy" better than a full bar would.
    if (!(progress >= 0.0 && progress < 1.0))
    {
        juce::LookAndFeel_V2::drawProgressBar(g, bar, width, height, progress, text);
        return;
    }

    const auto background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour(juce::ProgressBar::foregroundColourId);

    g.fillAll(background);

    // Leaves a 1-pixel margin on each side; a width of 202 at progress 0.25 fills 50 of 200
    // pixels. The floor of 0 keeps the limits of jlimit in order for very narrow bars.
    const int track = juce::jmax(0, width - 2);
    const int filled = juce::jlimit(0, track, juce::roundToInt((double)track * progress));
    g.setColour(foreground);
    g.fillRect(1, 1, filled, height - 2);

    if (text.isNotEmpty())
    {
        // The text may lie across both the filled and the empty part, so its colour has to stand
        // out from both.
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont((float)height * 0.6f);
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
}
