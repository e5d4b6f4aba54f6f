/*
 * Measures wrapped text and picks the largest font height at which it fits the label, then draws
 * it with that font. Changes of size or text lead to fitFont(), which stores its choice in the
 * label's own font, and paint() reads it back from there. Measuring and drawing share wrapped(),
 * so both break lines at the same places.
 */
#include "WrappingLabel.h"

#include <cmath>

namespace
{
juce::GlyphArrangement wrapped(const juce::Font& font, const juce::String& text, float x, float y,
                               float width, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, x, y, width, justification);
    return glyphs;
}
} // namespace

WrappingLabel::WrappingLabel(float largestFontHeight, float smallestFontHeight,
                             const juce::String& text)
    : juce::Label({}, text), largest(largestFontHeight),
      smallest(juce::jmin(smallestFontHeight, largestFontHeight))
{
    setFont(juce::Font(largest));
}

float WrappingLabel::textHeight(const juce::Font& font, const juce::String& text, float width)
{
    if (text.isEmpty())
        return 0.0f;
    // Whole lines: the bounding box of the glyphs leaves out the descent of a
    // last line without descenders, which a line below would still need.
    auto glyphs = wrapped(font, text, 0.0f, font.getAscent(), width, juce::Justification::left);
    const float lastBaseline = glyphs.getNumGlyphs() > 0
                                   ? glyphs.getGlyph(glyphs.getNumGlyphs() - 1).getBaselineY()
                                   : font.getAscent();
    // Rounded up to a whole pixel, so the cast to int in heightFor() cuts nothing off.
    return std::ceil(lastBaseline + font.getDescent());
}

int WrappingLabel::heightFor(int width) const
{
    const auto border = getBorderSize();
    const float inner = (float)(width - border.getLeftAndRight());
    return (int)textHeight(juce::Font(largest), getText(), inner) + border.getTopAndBottom();
}

juce::Rectangle<float> WrappingLabel::textArea() const
{
    return getBorderSize().subtractedFrom(getLocalBounds()).toFloat();
}

void WrappingLabel::fitFont()
{
    const auto area = textArea();
    float height = largest;
    while (height > smallest &&
           textHeight(juce::Font(height), getText(), area.getWidth()) > area.getHeight())
        height -= 1.0f;
    // setFont() is called only for a new height, so an unchanged fit leaves the label's font
    // alone.
    if (getFont().getHeight() != height)
        setFont(juce::Font(height));
}

void WrappingLabel::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
    const auto area = textArea();
    const auto justification = getJustificationType();
    // The first baseline lies one ascent below zero, so the block starts at y = 0 and can be
    // shifted by top alone.
    auto glyphs = wrapped(getFont(), getText(), area.getX(), getFont().getAscent(), area.getWidth(),
                          justification.getOnlyHorizontalFlags());

    // The block of lines goes where the justification puts it vertically.
    const float blockHeight = textHeight(getFont(), getText(), area.getWidth());
    // A block taller than the area gets a negative shift when centred: 60 pixels of text in 40
    // start 10 above the area.
    float top = area.getY();
    if (justification.testFlags(juce::Justification::verticallyCentred))
        top += (area.getHeight() - blockHeight) * 0.5f;
    else if (justification.testFlags(juce::Justification::bottom))
        top += area.getHeight() - blockHeight;
    // A count of -1 moves every glyph from index 0 on.
    glyphs.moveRangeOfGlyphs(0, -1, 0.0f, top);

    g.setColour(findColour(textColourId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    glyphs.draw(g);
}

void WrappingLabel::resized()
{
    juce::Label::resized();
    fitFont();
}

void WrappingLabel::textWasChanged()
{
    juce::Label::textWasChanged();
    fitFont();
}
