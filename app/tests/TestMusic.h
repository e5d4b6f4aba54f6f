#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <string>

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

/** A song of whole sections repeated sample for sample, for the jump tests: every
    beat of a section that comes again has a twin, the same beat of another copy,
    and a jump there goes on without a seam.

    Each letter of `form` is one section of `barsPerSection` bars with a timbre of
    its own (a saw pad with bass, bells, an organ, in turn) and a chord of its own
    on every bar, so no two bars of a song sound alike unless they are copies.
    Drums mark the bar: a stressed kick on the downbeat, snares on the other
    beats and, in four, a softer kick on the third. Each section is rendered on
    its own and cut at its end, so its copies are identical. Beat k falls at
    exactly leadInSamples + k * samplesPerBeat() samples; one silent bar follows
    the last section. */
struct RepeatedSong
{
    double bpm = 120.0; ///< must give a whole number of samples per beat
    int beatsPerBar = 4;
    int barsPerSection = 8;
    std::string form = "ABABCB"; ///< one letter per section, 'A' to 'Z'
    double sampleRate = 44100.0;
    int leadInSamples = 22050;

    int samplesPerBeat() const { return int(std::lround(sampleRate * 60.0 / bpm)); }
    int beatsPerSection() const { return beatsPerBar * barsPerSection; }
    int numBeats() const { return int(form.size()) * beatsPerSection(); }
    double beatTime(int beat) const
    {
        return double(leadInSamples + int64_t(beat) * samplesPerBeat()) / sampleRate;
    }
    /** The place of a beat in its bar, 1 for the downbeat. */
    int positionInBar(int beat) const { return beat % beatsPerBar + 1; }
    /** True when b is the same beat as a in another copy of a's section. */
    bool areTwins(int a, int b) const
    {
        const int length = beatsPerSection();
        return a != b && a / length != b / length && a % length == b % length &&
               form[size_t(a / length)] == form[size_t(b / length)];
    }
    /** The beat nearest to a time, or -1 when none lies within a tenth of a beat. */
    int beatNear(double seconds) const;
    /** The song with numChannels identical channels. */
    juce::AudioBuffer<float> render(int numChannels) const;
};

} // namespace testmusic
