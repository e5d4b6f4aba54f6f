/*
 * Checks the route from a WAV file to a feature file against the block-by-block front end, and
 * checks which inputs the readers and writers refuse. The helpers build WAV bytes from known
 * samples, so a test knows beforehand what parsing has to give. The bit-for-bit test sends the
 * same samples down two paths, once through files with extractPendrelFeatures and once in memory
 * through trackerFrames, and compares the results as raw bytes. The refusal tests damage an
 * otherwise good input and expect a std::runtime_error, in several cases with a given piece of
 * message text. Tests that write files share the temporary directory and remove what they wrote at
 * their end.
 */
#include "PendrelFeatureFile.h"
#include "PendrelFrontEnd.h"
#include "PendrelWavReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace orvale;

namespace
{
using Bytes = std::vector<unsigned char>;

// Emits the lowest byte first whatever the host's byte order, and drops the bits above numBytes.
// encodePcm relies on that cut: a negative sample widened to 64 bits keeps its two's complement
// form in its low 2 or 3 bytes. numBytes must not exceed 8, or the shift would be wider than the
// value.
void putLe(Bytes& out, std::uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void putTag(Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(tag[i]));
}

// A WAV file of interleaved frames already encoded as sample bytes.
Bytes makeWav(int formatTag, int numChannels, int sampleRate, int bits, const Bytes& samples)
{
    Bytes out;
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is 8 less than the file length:
    // with 400 sample bytes it is 448 in a file of 456 bytes.
    putLe(out, 4 + 8 + 16 + 8 + 4 + 8 + samples.size(), 4);
    putTag(out, "WAVE");
    putTag(out, "LIST"); // an unknown chunk of odd size, padded, to be skipped
    // The size field leaves out the pad byte, so a parser that moved on by 3 instead of 4 would
    // look for the next tag one byte too early.
    putLe(out, 3, 4);
    out.insert(out.end(), {'a', 'b', 'c', 0});
    putTag(out, "fmt ");
    putLe(out, 16, 4);
    putLe(out, static_cast<std::uint64_t>(formatTag), 2);
    putLe(out, static_cast<std::uint64_t>(numChannels), 2);
    putLe(out, static_cast<std::uint64_t>(sampleRate), 4);
    putLe(out, static_cast<std::uint64_t>(sampleRate * numChannels * bits / 8), 4);
    putLe(out, static_cast<std::uint64_t>(numChannels * bits / 8), 2);
    putLe(out, static_cast<std::uint64_t>(bits), 2);
    putTag(out, "data");
    putLe(out, samples.size(), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// Interleaves by taking sample i of each channel before moving to i + 1. The first channel sets
// the length, so there must be at least one channel and the others must not be shorter.
Bytes encodeFloat32(const std::vector<std::vector<float>>& channels)
{
    Bytes out;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
        {
            std::uint32_t bits;
            // Copies the bit pattern rather than converting the number, so the sample reaches the
            // file unchanged.
            std::memcpy(&bits, &channel[i], 4);
            putLe(out, bits, 4);
        }
    return out;
}

// Integer PCM of the given width; the samples must be multiples of 2^-(bits - 1).
Bytes encodePcm(const std::vector<std::vector<float>>& channels, int bits)
{
    Bytes out;
    // Full scale is 2^(bits - 1): at 16 bits, 0.5 becomes 16384. The cast below truncates, so a
    // sample between two steps would not survive the round trip. It goes through a signed type
    // first because converting a negative double straight to unsigned is undefined.
    const double scale = std::ldexp(1.0, bits - 1);
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            putLe(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(channel[i] * scale)),
                  bits / 8);
    return out;
}

// Noise made of whole steps of 2^-(bits - 1), within a third of full scale, so that encodePcm
// loses nothing and the parsed samples can equal these exactly. At up to 24 bits the values also
// fit a float's significand without rounding. A fixed seed gives the same samples on each run.
std::vector<float> quantised(std::size_t n, unsigned seed, int bits)
{
    std::mt19937 generator(seed);
    const long full = 1L << (bits - 1);
    std::uniform_int_distribution<long> uniform(-full / 3, full / 3);
    std::vector<float> x(n);
    for (auto& v : x)
        v = static_cast<float>(static_cast<double>(uniform(generator)) / static_cast<double>(full));
    return x;
}

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "pendrel_frontend_tool_" + name;
}

// The stream closes on return, so the caller can read the path at once. Opening also empties an
// existing file, which the cut-short test needs when it writes fewer bytes over the same path.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The frames as the tracker makes them: the front end fed blocks of 1024, then a final flush.
std::vector<float> trackerFrames(const std::vector<std::vector<float>>& channels, float rate)
{
    PendrelFrontEnd frontEnd;
    frontEnd.prepare({rate, 1024});
    std::vector<float> features;
    std::vector<const float*> pointers(channels.size());
    for (std::size_t start = 0; start < channels[0].size(); start += 1024)
    {
        // The last block holds what is left: 57407 samples at 44100 Hz make 56 full blocks and one
        // of 63.
        const std::size_t n = std::min<std::size_t>(1024, channels[0].size() - start);
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + start;
        frontEnd.process(AudioBlockView<const float>(pointers.data(), pointers.size(), n),
                         features);
    }
    frontEnd.flush(features, true);
    return features;
}

} // namespace

TEST(PendrelFrontEndTool, writesTheTrackersOwnFramesBitForBit)
{
    struct Case
    {
        const char* name;
        int formatTag, bits, rate, numChannels;
    };
    const Case cases[] = {
        {"float32_stereo_44100", 3, 32, 44100, 2},
        {"pcm16_stereo_44100", 1, 16, 44100, 2},
        {"pcm24_mono_48000", 1, 24, 48000, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 1.3 s and a few samples, so that the last block is a short one.
        const std::size_t n = static_cast<std::size_t>(c.rate) * 13 / 10 + 77;
        std::vector<std::vector<float>> channels;
        // Different seeds make the two channels of a stereo case differ. The float case uses
        // 24-bit steps, since a 32-bit float cannot hold finer ones exactly over this range.
        for (int ch = 0; ch < c.numChannels; ++ch)
            channels.push_back(
                quantised(n, 11u + static_cast<unsigned>(ch), c.formatTag == 3 ? 24 : c.bits));

        const Bytes samples =
            c.formatTag == 3 ? encodeFloat32(channels) : encodePcm(channels, c.bits);
        const auto wavPath = tempPath(std::string(c.name) + ".wav");
        const auto featurePath = tempPath(std::string(c.name) + ".feat");
        writeFile(wavPath, makeWav(c.formatTag, c.numChannels, c.rate, c.bits, samples));

        const auto frames = extractPendrelFeatures(wavPath, featurePath);
        const auto expected = trackerFrames(channels, static_cast<float>(c.rate));
        EXPECT_EQ(frames, expected.size() / PendrelFrontEnd::featuresPerFrame);
        const auto written = readPendrelFeatureFile(featurePath);
        // Must stop the test on a mismatch, because the memcmp below reads expected.size() values
        // from both buffers.
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size() * sizeof(float)), 0);

        // The header gives the frame count; the values follow as little-endian float32.
        std::ifstream file(featurePath, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // 16 header bytes, then 4 per value. This too has to be fatal, as the checks below index
        // into the header.
        ASSERT_EQ(bytes.size(), 16 + 4 * expected.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "PNDRFEAT");
        EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24,
                  static_cast<int>(frames));
        // The values per frame, as two bytes: 0x40 + (0x01 << 8) = 64 + 256 = 320.
        EXPECT_EQ(bytes[12] | bytes[13] << 8, 320);
        std::remove(wavPath.c_str());
        std::remove(featurePath.c_str());
    }
}

TEST(PendrelFrontEndTool, readsEverySampleFormatToFullScale)
{
    struct Case
    {
        int formatTag, bits;
        Bytes sample; // one sample: the most negative value, then +0.5
        float first, second;
    };
    // 8-bit WAV samples are unsigned around 128, so 0xC0 gives (192 - 128) / 128 = 0.5, while the
    // wider integers are signed: 0x4000 gives 16384 / 32768 = 0.5. The float rows are the IEEE
    // patterns of -1 and 0.5, low byte first. Both values are exact in binary, which is why the
    // checks below allow no tolerance.
    const Case cases[] = {
        {1, 8, {0x00, 0xC0}, -1.0f, 0.5f},
        {1, 16, {0x00, 0x80, 0x00, 0x40}, -1.0f, 0.5f},
        {1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, -1.0f, 0.5f},
        {1, 32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, -1.0f, 0.5f},
        {3, 32, {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x3F}, -1.0f, 0.5f},
        {3, 64, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, -1.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.formatTag << " " << c.bits);
        const auto audio = parseWav(makeWav(c.formatTag, 1, 8000, c.bits, c.sample));
        EXPECT_EQ(audio.sampleRate, 8000.0);
        ASSERT_EQ(audio.channels.size(), 1u);
        ASSERT_EQ(audio.getNumSamples(), 2u);
        EXPECT_EQ(audio.channels[0][0], c.first);
        EXPECT_EQ(audio.channels[0][1], c.second);
    }
}

TEST(PendrelFrontEndTool, refusesBrokenFilesWithAMessage)
{
    const Bytes good = makeWav(1, 2, 44100, 16, Bytes(400, 0));
    // Overwrites bytes in a copy of the good file without changing its length, so at plus the
    // number of values must stay within the file.
    auto modified = [&](std::size_t at, std::initializer_list<unsigned char> values)
    {
        Bytes b = good;
        std::copy(values.begin(), values.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    // Comes to 32. From there the format tag is at 0, the channel count at 2, the rate at 4, the
    // block alignment at 12 and the bit depth at 14. Offsets from the end work likewise: the data
    // size is 404 bytes before it and the data tag 408.
    const std::size_t fmtBody = 12 + 12 + 8; // RIFF header, padded LIST chunk, fmt header
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // The partial frame case declares 0x018F = 399 data bytes, which 4-byte frames do not divide.
    // The truncated case keeps the declared 400 but leaves 390. The 12-bit case also upsets the
    // block alignment (3, not 4), so the sample size has to be checked first for its message to
    // appear.
    const Case cases[] = {
        {"empty", {}, "not a RIFF WAVE"},
        {"not RIFF", modified(0, {'R', 'I', 'F', 'X'}), "not a RIFF WAVE"},
        {"truncated data", Bytes(good.begin(), good.end() - 10), "truncated"},
        {"partial frame", modified(good.size() - 404, {0x8F, 0x01}), "inside a sample frame"},
        {"ADPCM", modified(fmtBody, {2, 0}), "unsupported sample format"},
        {"12 bits", modified(fmtBody + 14, {12, 0}), "unsupported sample size"},
        {"no channels", modified(fmtBody + 2, {0, 0}), "no channels"},
        {"rate 0", modified(fmtBody + 4, {0, 0, 0, 0}), "sample rate 0"},
        {"block align", modified(fmtBody + 12, {2, 0}), "block alignment"},
        {"no data chunk", modified(good.size() - 408, {'d', 'a', 't', 'x'}), "no data chunk"},
        {"no fmt chunk", modified(fmtBody - 8, {'f', 'm', 'x', ' '}), "no format chunk"},
    };
    // Shows that the unmodified file parses, so a refusal below comes from the change made to it.
    EXPECT_NO_THROW(parseWav(good));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            parseWav(c.bytes);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(readWavFile(tempPath("does_not_exist.wav")), std::runtime_error);
}

// Refused before they are opened: opening a FIFO would wait for a writer, and
// /dev/zero would be read until memory runs out.
TEST(PendrelFrontEndTool, refusesWhatIsNotARegularFile)
{
    const std::string fifo = tempPath("fifo.wav");
    // A FIFO left by an interrupted run would make mkfifo fail because the path exists.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, ::testing::TempDir(), std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        try
        {
            readWavFile(path);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos)
                << e.what();
        }
    }
    std::remove(fifo.c_str());
}

// One object is changed step by step: no channels at all, then 100 samples at 8000 Hz, a rate
// parseWav itself accepts, then 44100 Hz with channels of 100 and 99 samples.
TEST(PendrelFrontEndTool, refusesAudioTheTrackerWouldRefuse)
{
    WavAudio audio;
    EXPECT_THROW(computePendrelFeatures(audio), std::runtime_error);
    audio.sampleRate = 8000.0;
    audio.channels = {std::vector<float>(100, 0.0f)};
    EXPECT_THROW(computePendrelFeatures(audio), std::runtime_error);
    audio.sampleRate = 44100.0;
    audio.channels.push_back(std::vector<float>(99, 0.0f));
    EXPECT_THROW(computePendrelFeatures(audio), std::runtime_error);
}

TEST(PendrelFrontEndTool, refusesFeatureFilesThatAreCutShort)
{
    const auto path = tempPath("short.feat");
    // 640 values are two frames of 320, so the file has 16 + 2560 = 2576 bytes, and losing a
    // single one must be enough for the reader to refuse it.
    writePendrelFeatureFile(path, std::vector<float>(640, 1.5f));
    EXPECT_EQ(readPendrelFeatureFile(path).size(), 640u);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bytes.pop_back();
    writeFile(path, bytes);
    EXPECT_THROW(readPendrelFeatureFile(path), std::runtime_error);
    // The writer refuses as well: 100 values do not fill a frame of 320.
    EXPECT_THROW(writePendrelFeatureFile(path, std::vector<float>(100, 0.0f)), std::runtime_error);
    std::remove(path.c_str());
}
