/*
 * Turns a recording into a flat list of feature values and stores that list in a binary file that
 * can be read back. Computing runs the samples through a local front end that appends to one
 * vector, so calls share no state here. The writer builds the whole file in memory before opening
 * the target, and the reader loads all bytes and checks the header against the size before
 * decoding. Both sides go through the same pair of byte helpers, so a layout change has to be made
 * in writer and reader together. Failures detected here are thrown as std::runtime_error.
 */
#include "PendrelFeatureFile.h"

#include "PendrelFrontEnd.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace orvale
{
namespace
{
// The block size the application hands the tracker; the frames do not depend on it, but
// the features for training are made along the very same path.
constexpr std::int64_t trackerBlockSize = 1024;
// The error text in computePendrelFeatures spells this number out, so change both together.
constexpr double lowestTrackerRate = 11025.0;

constexpr char magic[8] = {'P', 'N', 'D', 'R', 'F', 'E', 'A', 'T'};
constexpr std::size_t headerSize = 16;

// Shifting the value instead of copying its memory gives the same bytes on every host: 320 (0x140)
// is stored as 40 01 00 00.
void putU32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t getU32(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would not
    // fit after a shift by 24.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::vector<float> computePendrelFeatures(const WavAudio& audio)
{
    if (audio.channels.empty() || audio.getNumSamples() == 0)
        throw std::runtime_error("features: the audio has no samples");
    // Written as a negated >= so that a NaN rate is rejected too.
    if (!(audio.sampleRate >= lowestTrackerRate))
        throw std::runtime_error("features: sample rate " + std::to_string(audio.sampleRate) +
                                 " Hz is below the tracker's lowest rate of 11025 Hz");
    // The block loop takes its length from getNumSamples() alone, so a shorter channel would be
    // read past its end.
    for (const auto& channel : audio.channels)
        if (channel.size() != audio.getNumSamples())
            throw std::runtime_error("features: channels of different lengths");

    PendrelFrontEnd frontEnd;
    frontEnd.prepare({static_cast<float>(audio.sampleRate), trackerBlockSize});

    const std::uint64_t numSamples = audio.getNumSamples();
    std::vector<const float*> pointers(audio.channels.size());
    std::vector<float> features;
    for (std::uint64_t start = 0; start < numSamples; start += trackerBlockSize)
    {
        // 2500 samples give blocks of 1024, 1024 and 452.
        const std::uint64_t n = std::min<std::uint64_t>(trackerBlockSize, numSamples - start);
        for (std::size_t c = 0; c < pointers.size(); ++c)
            pointers[c] = audio.channels[c].data() + start;
        frontEnd.process(AudioBlockView<const float>(pointers.data(), pointers.size(), n),
                         features);
    }
    frontEnd.flush(features, true);
    return features;
}

void writePendrelFeatureFile(const std::string& path, const std::vector<float>& features)
{
    const auto valuesPerFrame = static_cast<std::size_t>(PendrelFrontEnd::featuresPerFrame);
    if (features.size() % valuesPerFrame != 0)
        throw std::runtime_error("features: not a whole number of frames");
    const std::uint64_t frames = features.size() / valuesPerFrame;
    if (frames > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("features: too many frames for the file format");

    // Two frames of 320 values take 16 + 4 * 640 = 2576 bytes.
    std::vector<unsigned char> bytes(headerSize + 4 * features.size());
    std::memcpy(bytes.data(), magic, sizeof(magic));
    putU32(bytes.data() + 8, static_cast<std::uint32_t>(frames));
    putU32(bytes.data() + 12, static_cast<std::uint32_t>(valuesPerFrame));
    for (std::size_t i = 0; i < features.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &features[i], sizeof(bits));
        putU32(bytes.data() + headerSize + 4 * i, bits);
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing pushes out buffered bytes, so the check below also catches a write that fails only
    // at this point, as well as a failed open.
    file.close();
    if (!file)
        throw std::runtime_error("features: cannot write " + path);
}

std::vector<float> readPendrelFeatureFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("features: cannot open " + path);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0)
        throw std::runtime_error("features: " + path + " is not a feature file");
    // Held in 64 bits so that the size product below cannot wrap for any 32-bit frame count.
    const std::uint64_t frames = getU32(bytes.data() + 8);
    const std::uint64_t valuesPerFrame = getU32(bytes.data() + 12);
    if (valuesPerFrame != static_cast<std::uint64_t>(PendrelFrontEnd::featuresPerFrame))
        throw std::runtime_error("features: " + path + " has " + std::to_string(valuesPerFrame) +
                                 " values per frame");
    // This comes before the allocation, so a header with a huge frame count fails here instead of
    // requesting that much memory.
    if (bytes.size() != headerSize + 4 * frames * valuesPerFrame)
        throw std::runtime_error("features: " + path + " is truncated or too long");

    std::vector<float> features(frames * valuesPerFrame);
    for (std::size_t i = 0; i < features.size(); ++i)
    {
        const std::uint32_t bits = getU32(bytes.data() + headerSize + 4 * i);
        std::memcpy(&features[i], &bits, sizeof(bits));
    }
    return features;
}

std::uint64_t extractPendrelFeatures(const std::string& wavPath, const std::string& featurePath)
{
    const auto features = computePendrelFeatures(readWavFile(wavPath));
    writePendrelFeatureFile(featurePath, features);
    // The writer has already thrown if the list is not whole frames, so the division is exact.
    return features.size() / static_cast<std::size_t>(PendrelFrontEnd::featuresPerFrame);
}

} // namespace orvale
