#pragma once

#include <juce_core/juce_core.h>

/* The audio file types the application opens.

   The list serves the file dialog's pattern and the drag-and-drop filter, so
   both accept the same files; every one of them has a reader registered by
   registerAppAudioFormats().

   @code
   isSupportedAudioFile ("C:\\music\\Song.MP3"); // true
   isSupportedAudioFile ("/home/me/notes.txt");   // false
   @endcode
*/

/** The supported extensions, each with its leading dot: .wav .aiff .aif .mp3 .wma. */
juce::StringArray getSupportedFileExtensions();

/** True when the path's extension is a supported one, compared without regard to case.
    The extension starts at the last '.' after the last '\\' or '/'; without one it is empty. */
bool isSupportedAudioFile(const juce::String& path);
