#include "SupportedAudioFiles.h"

juce::StringArray getSupportedFileExtensions()
{
    return {".wav", ".aiff", ".aif", ".mp3", ".wma"};
}

bool isSupportedAudioFile(const juce::String& path)
{
    // Paths arrive with either separator: from the file dialog and drops
    // with '/', and in text written for Windows with '\\'.
    const int lastDot = path.lastIndexOfChar('.');
    const int lastSeparator = juce::jmax(path.lastIndexOfChar('\\'), path.lastIndexOfChar('/'));
    if (lastDot < 0 || lastDot < lastSeparator)
        return false;

    const juce::String extension = path.substring(lastDot).toUpperCase();
    for (const auto& supported : getSupportedFileExtensions())
        if (extension == supported.toUpperCase())
            return true;
    return false;
}
