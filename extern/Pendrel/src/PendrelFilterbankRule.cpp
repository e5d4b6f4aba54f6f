#include "PendrelFilterbankRule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace orvale
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr double referenceFrequency = 440.0;
constexpr double lowestFrequency = 30.0;
constexpr double highestFrequency = 17000.0;

// Centre frequencies 440 * 2^(k / B) inside [30 Hz, 17 kHz].
std::vector<double> centreFrequencies(int bandsPerOctave)
{
    const double b = bandsPerOctave;
    const auto first =
        static_cast<long>(std::floor(b * std::log2(lowestFrequency / referenceFrequency)));
    const auto end =
        static_cast<long>(std::ceil(b * std::log2(highestFrequency / referenceFrequency)));
    std::vector<double> frequencies;
    for (long k = first; k < end; ++k)
    {
        const double f = referenceFrequency * std::pow(2.0, static_cast<double>(k) / b);
        if (f >= lowestFrequency && f <= highestFrequency)
            frequencies.push_back(f);
    }
    return frequencies;
}

// The nearest bin below Nyquist for every frequency, ascending and without duplicates;
// a frequency exactly between two bins goes to the upper one.
std::vector<std::int64_t> centreBins(const std::vector<double>& frequencies, int frameSize)
{
    const int numBins = frameSize / 2;
    std::vector<double> binFrequencies(static_cast<std::size_t>(numBins));
    for (int j = 0; j < numBins; ++j)
        binFrequencies[static_cast<std::size_t>(j)] = j * sampleRate / frameSize;

    std::vector<std::int64_t> bins;
    for (double f : frequencies)
    {
        auto index = std::lower_bound(binFrequencies.begin(), binFrequencies.end(), f) -
                     binFrequencies.begin();
        index = std::clamp<std::ptrdiff_t>(index, 1, numBins - 1);
        const auto i = static_cast<std::size_t>(index);
        if (f - binFrequencies[i - 1] < binFrequencies[i] - f)
            --index;
        bins.push_back(index);
    }
    std::sort(bins.begin(), bins.end());
    bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
    return bins;
}

// Sum of n floats in single precision, in the order the trained network's table was made
// with: eight running sums over blocks of up to 128 values, longer runs split in two at a
// multiple of eight. Any other order moves some weights by an ulp.
float pairwiseSum(const float* x, std::size_t n)
{
    if (n < 8)
    {
        float sum = 0.0f;
        for (std::size_t i = 0; i < n; ++i)
            sum += x[i];
        return sum;
    }
    if (n <= 128)
    {
        float partial[8];
        for (std::size_t j = 0; j < 8; ++j)
            partial[j] = x[j];
        std::size_t i = 8;
        for (; i < n - n % 8; i += 8)
            for (std::size_t j = 0; j < 8; ++j)
                partial[j] += x[i + j];
        float sum = ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
                    ((partial[4] + partial[5]) + (partial[6] + partial[7]));
        for (; i < n; ++i)
            sum += x[i];
        return sum;
    }
    std::size_t half = n / 2;
    half -= half % 8;
    return pairwiseSum(x, half) + pairwiseSum(x + half, n - half);
}

// One triangle over [start, stop) peaking at centre, scaled to unit sum. The weights are
// single-precision values and the scaling is done in single precision, the start bin's 0
// included in the sum, so that the bands equal the table the network was trained with bit
// for bit. The start bin itself is not stored.
PendrelBandWeights triangle(std::int64_t start, std::int64_t centre, std::int64_t stop)
{
    const auto rise = static_cast<double>(centre - start);
    const auto fall = static_cast<double>(stop - centre);
    std::vector<float> raw;
    for (std::int64_t i = 0; i < centre - start; ++i)
        raw.push_back(static_cast<float>(static_cast<double>(i) / rise));
    for (std::int64_t i = 0; i < stop - centre; ++i)
        raw.push_back(static_cast<float>(1.0 - static_cast<double>(i) / fall));

    const float sum = 0.0f + pairwiseSum(raw.data(), raw.size());

    PendrelBandWeights band;
    band.firstBin = start + 1;
    for (std::size_t i = 1; i < raw.size(); ++i)
        band.weights.push_back(raw[i] / sum);
    return band;
}

// The shortest decimal text that reads back to the same double, in the style of JSON
// writers that print 1.0, 0.25, 0.6666666865348816 and 1e-05.
std::string formatNumber(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const auto ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos))
        if (c != '.')
            digits += c;
    const int exponent = std::stoi(text.substr(ePos + 1));
    const int numDigits = static_cast<int>(digits.size());

    if (exponent < -4 || exponent >= 16)
    {
        std::string out = digits.substr(0, 1);
        if (numDigits > 1)
            out += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            out += "0";
        return out + std::to_string(magnitude);
    }
    if (exponent < 0)
        return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    if (numDigits <= exponent + 1)
        return digits + std::string(static_cast<std::size_t>(exponent + 1 - numDigits), '0') + ".0";
    return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
           digits.substr(static_cast<std::size_t>(exponent + 1));
}

void appendIndent(std::string& text, int level)
{
    text.append(static_cast<std::size_t>(2 * level), ' ');
}

} // namespace

std::vector<PendrelBandWeights> makePendrelFilterbankBands(int frameSize, int bandsPerOctave)
{
    if (frameSize < 64 || frameSize > 65536 || (frameSize & (frameSize - 1)) != 0 ||
        bandsPerOctave < 1)
        throw std::invalid_argument("filterbank needs a power-of-two frame size from 64 to "
                                    "65536 and at least one band per octave");

    auto bins = centreBins(centreFrequencies(bandsPerOctave), frameSize);
    // The lowest centre gets a rising edge of its own, one bin below it.
    bins.insert(bins.begin(), bins.front() - 1);

    std::vector<PendrelBandWeights> bands;
    for (std::size_t i = 0; i + 2 < bins.size(); ++i)
        bands.push_back(triangle(bins[i], bins[i + 1], bins[i + 2]));
    return bands;
}

std::string makePendrelFilterbankJson()
{
    static constexpr int frameSizes[] = {1024, 2048, 4096};
    static constexpr int bandsPerOctave[] = {3, 6, 12};
    const char* newline = "\r\n";

    std::string text = "{";
    text += newline;
    for (int r = 0; r < 3; ++r)
    {
        const auto bands = makePendrelFilterbankBands(frameSizes[r], bandsPerOctave[r]);
        appendIndent(text, 1);
        text += "\"" + std::to_string(r) + "\": {" + newline;
        for (std::size_t b = 0; b < bands.size(); ++b)
        {
            appendIndent(text, 2);
            text += "\"" + std::to_string(b) + "\": {" + newline;
            const auto& band = bands[b];
            for (std::size_t i = 0; i < band.weights.size(); ++i)
            {
                appendIndent(text, 3);
                text += "\"" + std::to_string(band.firstBin + static_cast<std::int64_t>(i)) +
                        "\": " + formatNumber(static_cast<double>(band.weights[i]));
                text += i + 1 < band.weights.size() ? "," : "";
                text += newline;
            }
            appendIndent(text, 2);
            text += b + 1 < bands.size() ? "}," : "}";
            text += newline;
        }
        appendIndent(text, 1);
        text += r < 2 ? "}," : "}";
        text += newline;
    }
    text += "}";
    return text;
}

} // namespace orvale
