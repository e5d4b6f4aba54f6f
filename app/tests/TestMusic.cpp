#include "TestMusic.h"

#include <cmath>
#include <cstdint>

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
    float next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return float((state >> 40) * (1.0 / 8388608.0) - 1.0);
    }

private:
    uint64_t state = 0x5eedf00dull;
};

void addKick(float* out, int length, int start, double sampleRate, float gain)
{
    double phase = 0.0;
    for (int i = 0; i < int(0.25 * sampleRate) && start + i < length; ++i)
    {
        const double t = i / sampleRate;
        phase += twoPi * (50.0 + 90.0 * std::exp(-t / 0.03)) / sampleRate;
        out[start + i] += gain * float(std::exp(-t / 0.09) * std::sin(phase));
    }
}

void addSnare(float* out, int length, int start, double sampleRate, float gain, Noise& noise)
{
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
        const double beatPhase = (beats - std::floor(beats)) * beatSeconds;
        const int section = int(beats) / (4 * barsPerSection);
        left[i] = section % 2 == 0 ? padSample(t, beatPhase) : bellSample(t, beatPhase);
    }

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

juce::AudioBuffer<float> makeSectionedSong()
{
    return makeDrumSong(sectionedSong::sampleRate, sectionedSong::numChannels,
                        sectionedSong::seconds, sectionedSong::bpm);
}

} // namespace testmusic
