/*
 * Synthesises drum music from formulas and seeded noise. makeDrumSong fills the first channel with
 * harmony computed from absolute time, adds the drums on top and derives the other channels from
 * it; RepeatedSong::render builds each section letter once and pastes it wherever the letter
 * occurs. Both share the drum helpers, which add to what the buffer holds and stop at its end.
 * Snares and hats draw from one Noise passed by reference, so the order of these calls decides the
 * samples.
 */
#include "TestMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace testmusic
{

namespace
{
constexpr double twoPi = 6.283185307179586;

// A fixed linear congruential generator: std's distributions may differ between
// library versions, and the benchmark and tests want the same samples everywhere.
class Noise
{
public:
    explicit Noise(uint64_t seed = 0x5eedf00dull) : state(seed) {}

    float next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits are used, as the low bits of such a generator repeat quickly. They map
        // to [-1, 1): 0 gives -1, 8388608 gives 0.
        return float((state >> 40) * (1.0 / 8388608.0) - 1.0);
    }

private:
    uint64_t state;
};

void addKick(float* out, int length, int start, double sampleRate, float gain)
{
    double phase = 0.0;
    for (int i = 0; i < int(0.25 * sampleRate) && start + i < length; ++i)
    {
        const double t = i / sampleRate;
        // The pitch falls from 140 Hz towards 50 Hz, so the phase is summed step by step; the
        // current frequency times t would give a different sweep.
        phase += twoPi * (50.0 + 90.0 * std::exp(-t / 0.03)) / sampleRate;
        out[start + i] += gain * float(std::exp(-t / 0.09) * std::sin(phase));
    }
}

void addSnare(float* out, int length, int start, double sampleRate, float gain, Noise& noise)
{
    // Noise is drawn only for samples that are written, so a snare cut off by the end takes fewer
    // values.
    for (int i = 0; i < int(0.2 * sampleRate) && start + i < length; ++i)
    {
        const double t = i / sampleRate;
        const double body = 0.4 * std::sin(twoPi * 190.0 * t) * std::exp(-t / 0.04);
        out[start + i] += gain * float(body + 0.6 * noise.next() * std::exp(-t / 0.06));
    }
}

void addHat(float* out, int length, int start, double sampleRate, float gain, Noise& noise)
{
    float previous = 0.0f;
    for (int i = 0; i < int(0.05 * sampleRate) && start + i < length; ++i)
    {
        // The difference of white noise leaves mostly the top octaves.
        const float n = noise.next();
        out[start + i] += gain * float(std::exp(-i / (0.012 * sampleRate))) * (n - previous);
        previous = n;
    }
}

// Section 0, 2, ...: a sustained saw pad (A minor) with a bass note on every beat.
float padSample(double t, double beatPhase)
{
    const double chord[] = {220.0, 261.63, 329.63};
    double v = 0.0;
    for (double f : chord)
        for (int h = 1; h <= 6; ++h)
            v += std::sin(twoPi * f * h * t) / h;
    // Only the envelope restarts on the beat; the sine runs on absolute time.
    const double bass = std::sin(twoPi * 55.0 * t) * std::exp(-beatPhase / 0.3);
    return float(0.035 * v + 0.25 * bass);
}

// Section 1, 3, ...: bright bells (F major, an octave up) struck on every beat.
float bellSample(double t, double beatPhase)
{
    const double chord[] = {698.46, 880.0, 1046.5};
    double v = 0.0;
    for (double f : chord)
        v += std::sin(twoPi * f * t) + 0.5 * std::sin(twoPi * f * 2.76 * t);
    return float(0.08 * v * std::exp(-beatPhase / 0.15));
}
} // namespace

juce::AudioBuffer<float> makeDrumSong(double sampleRate, int numChannels, double seconds,
                                      double bpm)
{
    const int length = int(std::lround(seconds * sampleRate));
    const double beatSeconds = 60.0 / bpm;
    juce::AudioBuffer<float> audio(numChannels, length);
    audio.clear();
    float* left = audio.getWritePointer(0);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double beats = t / beatSeconds;
        // Seconds since the last beat, not a fraction: at 120 BPM, t = 1.3 is beat 2.6, giving 0.6
        // * 0.5 = 0.3.
        const double beatPhase = (beats - std::floor(beats)) * beatSeconds;
        // At 120 BPM a section of 32 beats lasts 16 s, so the bells first enter there.
        const int section = int(beats) / (4 * barsPerSection);
        left[i] = section % 2 == 0 ? padSample(t, beatPhase) : bellSample(t, beatPhase);
    }

    // One generator serves the whole song, so adding or moving a snare or hat changes the noise of
    // the later ones.
    Noise noise;
    for (int k = 0; k * beatSeconds < seconds; ++k)
    {
        const int start = int(std::lround(k * beatSeconds * sampleRate));
        const int inBar = k % 4;
        if (inBar == 0)
            addKick(left, length, start, sampleRate, 1.0f);
        else if (inBar == 2)
            addKick(left, length, start, sampleRate, 0.55f);
        else
            addSnare(left, length, start, sampleRate, 0.45f, noise);
        addHat(left, length, start, sampleRate, 0.2f, noise);
        const int offbeat = int(std::lround((k + 0.5) * beatSeconds * sampleRate));
        addHat(left, length, offbeat, sampleRate, 0.12f, noise);
    }

    // The second channel is the same mix a little quieter, so a down-mix
    // neither cancels nor changes the beats.
    for (int c = 1; c < numChannels; ++c)
        juce::FloatVectorOperations::copyWithMultiply(audio.getWritePointer(c), left, 0.9f, length);
    return audio;
}

namespace
{
// The chord of one bar of a repeated song's section: a triad whose root moves
// through eight steps, each section letter starting elsewhere and a little higher.
double chordRootHz(int letter, int bar)
{
    static const int roots[] = {0, 8, 3, 10, 5, 1, 7, 2};
    // For letter 1, bar 2 the index is (2 + 3) % 8 = 5, so the root lies 1 + 1 = 2 semitones above
    // 110 Hz, about 123.5 Hz. A negative letter could give a negative index. From bar 8 on the
    // roots repeat.
    return 110.0 * std::pow(2.0, (roots[(bar + 3 * letter) % 8] + letter % 5) / 12.0);
}

// The fade only opens a bar: 2.5 ms in it is 0.5, from 5 ms on it is 1, so a new chord starts from
// zero.
float sectionToneSample(int letter, double rootHz, double t, double beatPhase, double barPhase)
{
    const double triad[] = {1.0, std::pow(2.0, 3.0 / 12.0), std::pow(2.0, 7.0 / 12.0)};
    // Short fades at the chord changes.
    const double fade = std::min(1.0, barPhase / 0.005);
    double v = 0.0;
    // Letters three apart, such as A and D, share a voice and differ here only by rootHz.
    switch (letter % 3)
    {
    case 0: // a saw pad with a bass note on every beat
        for (double ratio : triad)
            for (int h = 1; h <= 6; ++h)
                v += 0.035 * std::sin(twoPi * rootHz * 2.0 * ratio * h * t) / h;
        v += 0.25 * std::sin(twoPi * rootHz / 2.0 * t) * std::exp(-beatPhase / 0.3);
        break;
    case 1: // bells struck on every beat, two octaves up
        for (double ratio : triad)
        {
            const double f = rootHz * 4.0 * ratio;
            v += 0.08 * (std::sin(twoPi * f * t) + 0.5 * std::sin(twoPi * f * 2.76 * t)) *
                 std::exp(-beatPhase / 0.15);
        }
        break;
    default: // an organ of odd harmonics, swelling on every beat
        for (double ratio : triad)
            for (int h = 1; h <= 5; h += 2)
                v += 0.05 * std::sin(twoPi * rootHz * ratio * h * t) / h;
        v *= 0.7 + 0.3 * std::exp(-beatPhase / 0.1);
        break;
    }
    return float(fade * v);
}
} // namespace

int RepeatedSong::beatNear(double seconds) const
{
    // The inverse of beatTime, kept fractional. With the defaults 1.04 s gives 1.08, so beat 1;
    // 1.1 s gives 1.2, too far from a beat, so -1.
    const double beats = (seconds * sampleRate - leadInSamples) / samplesPerBeat();
    const auto nearest = std::lround(beats);
    if (nearest < 0 || nearest >= numBeats() || std::abs(beats - double(nearest)) > 0.1)
        return -1;
    return int(nearest);
}

juce::AudioBuffer<float> RepeatedSong::render(int numChannels) const
{
    const int beatLength = samplesPerBeat();
    const int sectionLength = beatsPerSection() * beatLength;
    // With the defaults this is 1 + 192 + 4 = 197 beats of 22050 samples, the lead-in being one
    // beat long.
    const int length = leadInSamples + int(form.size()) * sectionLength + beatsPerBar * beatLength;
    juce::AudioBuffer<float> audio(numChannels, length);
    audio.clear();

    // Every section letter is rendered once; its copies are pasted from it.
    std::map<char, std::vector<float>> sections;
    for (size_t s = 0; s < form.size(); ++s)
    {
        // A new letter gets an empty vector, which marks it as not rendered yet; ABABCB renders
        // three sections.
        auto& section = sections[form[s]];
        if (section.empty())
        {
            const int letter = form[s] - 'A';
            section.assign(size_t(sectionLength), 0.0f);
            float* out = section.data();
            for (int i = 0; i < sectionLength; ++i)
            {
                // All times count from the section's start, not the song's, or copies of a letter
                // would differ in phase.
                const int beat = i / beatLength;
                const int bar = beat / beatsPerBar;
                const double beatPhase = (i - beat * beatLength) / sampleRate;
                const double barPhase = (i - bar * beatsPerBar * beatLength) / sampleRate;
                out[i] = sectionToneSample(letter, chordRootHz(letter, bar), i / sampleRate,
                                           beatPhase, barPhase);
            }
            // Seeding by letter makes a section's noise independent of the sections rendered
            // before it.
            Noise noise(0x5eedf00dull + uint64_t(letter));
            for (int beat = 0; beat < beatsPerSection(); ++beat)
            {
                const int start = beat * beatLength;
                const int inBar = beat % beatsPerBar;
                if (inBar == 0)
                    addKick(out, sectionLength, start, sampleRate, 1.0f);
                else if (inBar == 2 && beatsPerBar == 4)
                    addKick(out, sectionLength, start, sampleRate, 0.3f);
                else
                    addSnare(out, sectionLength, start, sampleRate, 0.45f, noise);
                addHat(out, sectionLength, start, sampleRate, 0.2f, noise);
                // The length passed is the section's, so drum tails are cut there and do not spill
                // into the next section.
                addHat(out, sectionLength, start + beatLength / 2, sampleRate, 0.12f, noise);
            }
        }
        for (int c = 0; c < numChannels; ++c)
            audio.copyFrom(c, leadInSamples + int(s) * sectionLength, section.data(),
                           sectionLength);
    }
    return audio;
}

juce::AudioBuffer<float> makeSectionedSong()
{
    return makeDrumSong(sectionedSong::sampleRate, sectionedSong::numChannels,
                        sectionedSong::seconds, sectionedSong::bpm);
}

} // namespace testmusic
