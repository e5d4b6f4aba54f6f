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

} // namespace testmusic
