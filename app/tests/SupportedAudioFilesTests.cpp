/*
 * Pins the supported extensions, order included, and runs the path check over a table of paths,
 * where only a listed extension at the very end counts, in upper or lower case.
 */
#include "SupportedAudioFiles.h"

#include <gtest/gtest.h>

TEST(SupportedAudioFiles, listsTheFiveExtensionsInOrder)
{
    EXPECT_EQ(getSupportedFileExtensions(),
              juce::StringArray({".wav", ".aiff", ".aif", ".mp3", ".wma"}));
}

TEST(SupportedAudioFiles, matchesTheExtensionWithoutRegardToCase)
{
    struct Case
    {
        const char* path;
        bool supported;
    };
    const Case cases[] = {
        {"song.wav", true},
        {"SONG.WAV", true},
        {"/home/me/Track.Mp3", true},
        {"C:\\music\\take.AIF", true},
        {"take.aiff", true},
        {"voice.wma", true},
        {"/tmp/x.flac", false},
        {"song.wav.txt", false},
        {"noextension", false},
        {"", false},
        {".mp3", true},
        {"C:\\dir.wav\\file", false},  // the dot belongs to a folder
        {"/home/dir.mp3/file", false}, // likewise with '/'
        {"song.mp", false},
        {"song.mp3 ", false},
    };
    // Each expectation prints its path on failure, and EXPECT_EQ lets the remaining rows run after
    // one fails.
    for (const auto& c : cases)
        EXPECT_EQ(isSupportedAudioFile(c.path), c.supported) << c.path;
}
