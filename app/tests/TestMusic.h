#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/* A small piece of generated music with known beats, for the analysis tests
   and the analysis benchmark.

   Drums in 4/4 (kick on beats 1 and 3, the downbeat's kick stressed, snare on
   2 and 4, hi-hat on every eighth) over a harmony whose timbre changes every
   eight bars: a dark, sustained saw pad with bass, then bright decaying bells
   an octave up, and so on. Beat k falls at exactly k * 60 / bpm seconds, from
   the first sample on. The noise is made by a fixed generator, so every call
   gives the same samples.
*/
namespace testmusic
{

/** Renders `seconds` of the piece at `bpm` with `numChannels` channels (1 or 2). */
juce::AudioBuffer<float> makeDrumSong(double sampleRate, int numChannels, double seconds,
                                      double bpm);

/** The bars between two changes of timbre. */
constexpr int barsPerSection = 8;

/** The piece the analysis is known to split into sections, for the tests that
    need cues and jump times: one minute at a steady 120 BPM, the most common
    tempo of produced music, stereo at 44.1 kHz. All its beats are found, and the
    section analyser puts a cue on the first beat and about one at every change
    of timbre. */
namespace sectionedSong
{
constexpr double sampleRate = 44100.0;
constexpr int numChannels = 2;
constexpr double seconds = 60.0;
constexpr double bpm = 120.0;
} // namespace sectionedSong

/** Renders the sectioned song. */
juce::AudioBuffer<float> makeSectionedSong();

} // namespace testmusic
