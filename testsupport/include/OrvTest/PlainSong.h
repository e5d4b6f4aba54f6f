#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

/* A plain steady song of synthesised timbres, the kind simple test files and
   beginners' loops are made of, with its beats known exactly.

   A kick on every beat (a sine sweeping down from 130 to 50 Hz over a quarter
   of a second), the first beat of each bar at full level and the others at
   `accent`, a short burst of white noise halfway between beats, and a
   three-note sine chord held through each bar whose root changes every bar.
   Only the kick's loudness and the chord changes mark the bar, so a tracker
   that gets these right has heard the bar, not a drum pattern. Beat k falls at
   leadIn + k * 60 / bpm seconds. Every channel holds the same samples.

   @code
   PlainSong song{140.0, 4};
   std::vector<std::vector<float>> audio = song.render (2);
   @endcode
*/
namespace plainsong
{

struct PlainSong
{
    double bpm = 120.0;
    int beatsPerBar = 4;
    int bars = 16;
    double leadIn = 0.25; ///< seconds before the first downbeat
    float accent = 0.6f;  ///< level of the beats after the first of a bar
    unsigned seed = 1;    ///< of the noise bursts
    double sampleRate = 44100.0;

    double beatSeconds() const { return 60.0 / bpm; }

    /** Seconds of audio render() makes: the bars and a second after them. */
    double seconds() const { return leadIn + bars * beatsPerBar * beatSeconds() + 1.0; }

    /** The song as numChannels identical channels, peak 0.8. */
    std::vector<std::vector<float>> render(int numChannels) const
    {
        constexpr double pi = 3.141592653589793;
        const double beat = beatSeconds();
        const auto numSamples = static_cast<std::size_t>(seconds() * sampleRate);
        std::vector<double> mix(numSamples, 0.0);
        const auto addAt = [&](double time, double length, auto&& sample)
        {
            const auto start = static_cast<std::size_t>(std::llround(time * sampleRate));
            const auto count = static_cast<std::size_t>(length * sampleRate);
            for (std::size_t i = 0; i < count && start + i < numSamples; ++i)
                mix[start + i] += sample(static_cast<double>(i) / sampleRate);
        };
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> white(-1.0, 1.0);
        // The kick's phase for a frequency falling exponentially from 130 to 50 Hz.
        const double sweep = std::log(50.0 / 130.0) / 0.25;
        const int roots[] = {0, 5, 7, 9, 4, 2};
        for (int bar = 0; bar < bars; ++bar)
        {
            const double barStart = leadIn + bar * beatsPerBar * beat;
            const double rootHz = 220.0 * std::pow(2.0, roots[bar % 6] / 12.0);
            const double held = beatsPerBar * beat;
            addAt(barStart, held,
                  [&](double t)
                  {
                      const double fade =
                          std::clamp(std::min(t / 0.01, (held - t) / 0.02), 0.0, 1.0);
                      double v = 0.0;
                      for (const double semitones : {0.0, 4.0, 7.0})
                          v += std::sin(2.0 * pi * rootHz * std::pow(2.0, semitones / 12.0) * t);
                      return 0.15 * fade * v / 3.0;
                  });
            for (int b = 0; b < beatsPerBar; ++b)
            {
                const double onset = barStart + b * beat;
                const double level = b == 0 ? 1.0 : accent;
                addAt(onset, 0.25,
                      [&](double t)
                      {
                          const double phase =
                              2.0 * pi * 130.0 * (std::exp(sweep * t) - 1.0) / sweep;
                          return level * std::exp(-t / 0.07) * std::min(1.0, t / 0.002) *
                                 std::sin(phase);
                      });
                addAt(onset + beat / 2.0, 0.04,
                      [&](double t) { return 0.12 * std::exp(-t / 0.01) * white(random); });
            }
        }
        double peak = 1e-9;
        for (const double v : mix)
            peak = std::max(peak, std::abs(v));
        std::vector<float> channel(numSamples);
        for (std::size_t i = 0; i < numSamples; ++i)
            channel[i] = static_cast<float>(0.8 * mix[i] / peak);
        return std::vector<std::vector<float>>(static_cast<std::size_t>(numChannels), channel);
    }
};

/** The median spacing of consecutive times (0 for fewer than two). */
template <typename Times>
double medianSpacing(const Times& times)
{
    if (times.size() < 2)
        return 0.0;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps.push_back(static_cast<double>(times[i]) - static_cast<double>(times[i - 1]));
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    return gaps[gaps.size() / 2];
}

} // namespace plainsong
