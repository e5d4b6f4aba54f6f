#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/* The one place that decides which audio formats the application reads.

   Every format manager of the application is set up through this function,
   so the analysis, playback and waveform display accept the same files:
   WAV (the default format) and AIFF through JUCE, MP3 and WMA through
   FfmpegAudioFormat.

   @code
   juce::AudioFormatManager formats;
   registerAppAudioFormats (formats);
   std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
   @endcode
*/

/** Registers every format the application reads with the manager. */
void registerAppAudioFormats(juce::AudioFormatManager& manager);
