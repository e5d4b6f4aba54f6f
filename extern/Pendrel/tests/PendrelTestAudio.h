/*
 * Makes repeatable audio for the tests, one vector of samples per channel, and hands out raw
 * channel pointers from a chosen sample onwards. The pointers borrow from the audio, which must
 * outlive them and must not be resized meanwhile.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace orvale::pendreltest
{

/** A click track: a short decaying 1 kHz burst every 60/bpm seconds, twice as loud on
    every fourth beat, over quiet noise; the same on every channel but the noise. */
inline std::vector<std::vector<float>> makeClickTrack(double seconds, int numChannels,
                                                      double sampleRate = 44100.0,
                                                      double bpm = 120.0, unsigned seed = 1)
{
    const auto numSamples = static_cast<std::size_t>(seconds * sampleRate);
    // A fixed seed gives the same samples on each run; the channels draw from it in turn, so their
    // noise differs.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(numChannels),
                                             std::vector<float>(numSamples));
    // Kept fractional, so rounding does not build up: at 130 BPM a beat is 20353.85 samples, and
    // beat 100 starts at 2035384 instead of 2035300.
    const double beatSamples = 60.0 / bpm * sampleRate;
    const auto burstSamples = static_cast<std::size_t>(0.03 * sampleRate);
    for (auto& channel : channels)
        for (auto& v : channel)
            v = noise(random);
    for (int beat = 0;; ++beat)
    {
        const auto start = static_cast<std::size_t>(beat * beatSamples);
        if (start >= numSamples)
            break;
        const float gain = (beat % 4 == 0) ? 0.8f : 0.4f;
        // A burst that starts near the end is cut off at the last sample.
        for (std::size_t i = 0; i < burstSamples && start + i < numSamples; ++i)
        {
            const double t = static_cast<double>(i) / sampleRate;
            // After the burst's 30 ms the decay has reached exp(-4.5), about 0.01, so it ends
            // without an audible step.
            const auto v = static_cast<float>(gain * std::exp(-t * 150.0) *
                                              std::sin(2.0 * 3.141592653589793 * 1000.0 * t));
            for (auto& channel : channels)
                channel[start + i] += v;
        }
    }
    return channels;
}

/** Pointers to samples [first, ...) of every channel. */
inline std::vector<const float*> channelPointers(const std::vector<std::vector<float>>& audio,
                                                 std::size_t first)
{
    std::vector<const float*> pointers;
    for (const auto& channel : audio)
        pointers.push_back(channel.data() + first);
    return pointers;
}

} // namespace orvale::pendreltest
