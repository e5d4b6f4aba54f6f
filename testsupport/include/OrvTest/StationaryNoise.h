#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

/* Stationary noise: a file that holds no music at all, whatever its level.

   White noise has a flat spectrum; pink noise falls by 3 dB an octave (Paul
   Kellet's filter of white noise, within 0.05 dB of 1/f above 10 Hz at 44.1 kHz);
   brown noise by 6 dB an octave (white noise integrated with a slight leak, which
   keeps it from wandering off below 4 Hz). Every channel is its own draw, and the
   whole peaks at peakDbfs.

   @code
   StationaryNoise noise{Colour::pink, -30.0, 20.0};
   std::vector<std::vector<float>> audio = noise.render (2);
   @endcode
*/
namespace stationarynoise
{

enum class Colour
{
    white,
    pink,
    brown
};

struct StationaryNoise
{
    Colour colour = Colour::white;
    double peakDbfs = -20.0;
    double seconds = 20.0;
    unsigned seed = 1;
    double sampleRate = 44100.0;

    std::vector<std::vector<float>> render(int numChannels) const
    {
        const auto numSamples = static_cast<std::size_t>(seconds * sampleRate);
        std::mt19937 random(seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::vector<std::vector<double>> raw(static_cast<std::size_t>(numChannels),
                                             std::vector<double>(numSamples));
        double top = 1e-12;
        for (auto& channel : raw)
        {
            double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, brown = 0;
            const double leak = 1.0 - 2.0 * 3.141592653589793 * 4.0 / sampleRate;
            for (auto& v : channel)
            {
                const double w = gauss(random);
                switch (colour)
                {
                case Colour::white:
                    v = w;
                    break;
                case Colour::pink:
                    b0 = 0.99886 * b0 + w * 0.0555179;
                    b1 = 0.99332 * b1 + w * 0.0750759;
                    b2 = 0.96900 * b2 + w * 0.1538520;
                    b3 = 0.86650 * b3 + w * 0.3104856;
                    b4 = 0.55000 * b4 + w * 0.5329522;
                    b5 = -0.7616 * b5 - w * 0.0168980;
                    v = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
                    b6 = w * 0.115926;
                    break;
                case Colour::brown:
                    brown = leak * brown + w;
                    v = brown;
                    break;
                }
                top = std::max(top, std::abs(v));
            }
        }
        const double gain = std::pow(10.0, peakDbfs / 20.0) / top;
        std::vector<std::vector<float>> out(raw.size(), std::vector<float>(numSamples));
        for (std::size_t c = 0; c < raw.size(); ++c)
            for (std::size_t i = 0; i < numSamples; ++i)
                out[c][i] = static_cast<float>(gain * raw[c][i]);
        return out;
    }
};

} // namespace stationarynoise
