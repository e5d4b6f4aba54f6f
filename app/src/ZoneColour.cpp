#include "ZoneColour.h"

namespace
{
// Truncates toward zero like the plain cast, but within 0 .. 255 (and 0 for NaN).
int channel(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value < 255.0f ? (int)value : 255;
}
} // namespace

juce::Colour zoneColourForLabel(float x)
{
    const int blue = channel((1.0f - 2.0f * x) * 255.0f);
    const int red = channel((2.0f * x - 1.0f) * 255.0f);
    const int green = channel((float)(255 - red - blue));
    return juce::Colour((juce::uint8)red, (juce::uint8)green, (juce::uint8)blue, (juce::uint8)0x66);
}
