#include "AnalysisMemory.h"

#include <algorithm>
#include <cmath>

namespace
{
// Measured peaks: 24 MB for one minute, 168 MB for ten, 331 MB for half an
// hour, 644 MB for an hour. The share per second is that of the longest runs;
// the base, what does not grow with the length (the network model, the
// libraries' tables, the read buffer), puts every measured peak below the
// estimate.
constexpr double bytesPerSecond = 180.0e3;
constexpr double baseBytes = 60.0e6;

juce::String sizeText(double bytes)
{
    const double gigabytes = bytes / 1.0e9;
    if (gigabytes >= 10.0)
        return juce::String(juce::roundToInt(gigabytes)) + " GB";
    if (gigabytes >= 1.0)
        return juce::String(gigabytes, 1) + " GB";
    return juce::String(juce::roundToInt(bytes / 1.0e6)) + " MB";
}

juce::String lengthText(double seconds)
{
    const double hours = seconds / 3600.0;
    if (hours >= 10.0)
        return juce::String(juce::roundToInt(hours)) + " hours";
    if (hours >= 2.0)
        return juce::String(hours, 1) + " hours";
    if (seconds >= 90.0)
        return juce::String(juce::roundToInt(seconds / 60.0)) + " minutes";
    return juce::String(juce::roundToInt(seconds)) + " seconds";
}
} // namespace

uint64_t analysisMemoryBytes(double seconds)
{
    return uint64_t(baseBytes + bytesPerSecond * std::max(0.0, seconds));
}

juce::String findMemoryShortfall(double seconds, uint64_t usableBytes)
{
    const double needed = double(analysisMemoryBytes(seconds));
    if (needed <= double(usableBytes))
        return {};
    const double fitting = std::max(0.0, (double(usableBytes) - baseBytes) / bytesPerSecond);
    return "There is not enough memory to analyse this file: its " + lengthText(seconds) +
           " of audio need about " + sizeText(needed) + ", and at most " +
           sizeText(double(usableBytes)) + " can be used here, enough for about " +
           lengthText(fitting) + ".";
}
