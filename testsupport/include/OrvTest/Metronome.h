#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

/* Metronome tracks: a short click on every beat and nothing else, the plainest
   beat there is, with its beats known exactly.

   The click's timbre is a sine or a square burst, a woodblock-like burst of
   noise through a narrow resonance, or a rim-like click of a few milliseconds;
   the bar's first click is accented by pitch (a fifth up), by level (8 dB
   louder) or both. Beat k falls at leadIn + k * 60 / bpm seconds and is the
   bar's first when k + firstBeat - 1 is a multiple of beatsPerBar.

   @code
   Metronome metronome{180.0, 4};
   std::vector<std::vector<float>> audio = metronome.render (2);
   @endcode
*/
namespace metronome
{

enum class Timbre
{
    sine,
    square,
    woodblock,
    rim
};

enum class Accent
{
    pitch,
    level,
    both
};

struct Metronome
{
    double bpm = 120.0;
    int beatsPerBar = 4;
    Timbre timbre = Timbre::sine;
    Accent accent = Accent::both;
    double seconds = 20.0;
    double leadIn = 0.3; ///< seconds before the first click
    int firstBeat = 1;   ///< the first click's place in its bar (1: a bar's first)
    float peak = 0.5f;   ///< of the whole track
    unsigned seed = 1;   ///< of the noise in the woodblock and rim clicks
    double sampleRate = 44100.0;

    double beatSeconds() const { return 60.0 / bpm; }

    /** Times of the clicks, in seconds. */
    std::vector<double> beatTimes() const
    {
        std::vector<double> times;
        for (int k = 0; leadIn + k * beatSeconds() < seconds - 0.1; ++k)
            times.push_back(leadIn + k * beatSeconds());
        return times;
    }

    /** The track as numChannels identical channels. */
    std::vector<std::vector<float>> render(int numChannels) const
    {
        const auto numSamples = static_cast<std::size_t>(seconds * sampleRate);
        std::vector<double> mix(numSamples, 0.0);
        std::mt19937 random(seed);
        const std::vector<double> times = beatTimes();
        for (std::size_t k = 0; k < times.size(); ++k)
        {
            const bool first = (k + static_cast<std::size_t>(firstBeat) - 1) %
                                   static_cast<std::size_t>(beatsPerBar) ==
                               0;
            const std::vector<double> c = click(first, random);
            const auto start = static_cast<std::size_t>(std::llround(times[k] * sampleRate));
            for (std::size_t i = 0; i < c.size() && start + i < numSamples; ++i)
                mix[start + i] += c[i];
        }
        double top = 1e-9;
        for (const double v : mix)
            top = std::max(top, std::abs(v));
        std::vector<float> channel(numSamples);
        for (std::size_t i = 0; i < numSamples; ++i)
            channel[i] = static_cast<float>(peak * mix[i] / top);
        return std::vector<std::vector<float>>(static_cast<std::size_t>(numChannels), channel);
    }

private:
    std::vector<double> click(bool first, std::mt19937& random) const
    {
        constexpr double pi = 3.141592653589793;
        const bool up = first && accent != Accent::level;
        const bool loud = accent == Accent::pitch || (first && accent != Accent::pitch);
        const double level = loud ? 1.0 : 0.4;
        std::uniform_real_distribution<double> white(-1.0, 1.0);
        const auto samples = [&](double s) { return static_cast<std::size_t>(s * sampleRate); };
        std::vector<double> out;
        switch (timbre)
        {
        case Timbre::sine:
        case Timbre::square:
        {
            const bool sine = timbre == Timbre::sine;
            const double hz = sine ? (up ? 1500.0 : 1000.0) : (up ? 1200.0 : 800.0);
            out.resize(samples(0.03));
            for (std::size_t i = 0; i < out.size(); ++i)
            {
                const double t = static_cast<double>(i) / sampleRate;
                double v = std::sin(2.0 * pi * hz * t);
                if (!sine)
                    v = v >= 0.0 ? 1.0 : -1.0;
                out[i] = level * v * std::exp(-t / 0.008) * std::min(1.0, t / 0.0005);
            }
            break;
        }
        case Timbre::woodblock:
        {
            // A burst of noise through a two-pole resonance.
            const double hz = up ? 1350.0 : 900.0;
            const double r = 0.995;
            const double a1 = -2.0 * r * std::cos(2.0 * pi * hz / sampleRate);
            const double a2 = r * r;
            out.resize(samples(0.05));
            double y1 = 0.0, y2 = 0.0, top = 1e-9;
            for (std::size_t i = 0; i < out.size(); ++i)
            {
                const double t = static_cast<double>(i) / sampleRate;
                const double y = white(random) * std::exp(-t / 0.004) - a1 * y1 - a2 * y2;
                y2 = y1;
                y1 = y;
                out[i] = y;
                top = std::max(top, std::abs(y));
            }
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] *= level / top * std::exp(-static_cast<double>(i) / sampleRate / 0.015);
            break;
        }
        case Timbre::rim:
        {
            const double hz = up ? 3000.0 : 2000.0;
            out.resize(samples(0.012));
            for (std::size_t i = 0; i < out.size(); ++i)
            {
                const double t = static_cast<double>(i) / sampleRate;
                out[i] = level * (0.7 * std::sin(2.0 * pi * hz * t) + 0.3 * white(random)) *
                         std::exp(-t / 0.002);
            }
            break;
        }
        }
        return out;
    }
};

} // namespace metronome
