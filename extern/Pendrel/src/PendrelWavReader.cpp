/*
 * Turns the bytes of a RIFF WAVE file into one vector of floats per channel. readWavFile checks
 * the path, loads the file and hands the bytes to parseWav, which walks the chunks once, notes
 * where the format and the samples lie, and interprets them only after the walk. parseFormat
 * rejects sample layouts that decodeSample has no branch for, so decodeSample checks nothing
 * itself.
 */
#include "PendrelWavReader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace orvale
{
namespace
{
constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
// Only a marker: parseFormat swaps it for the sub-format's tag, so decodeSample never sees it.
constexpr std::uint16_t formatExtensible = 0xFFFE;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("WAV: " + what);
}

// Little-endian, built byte by byte so that p needs no alignment and the host's byte order does
// not matter: 44 AC 00 00 gives 44100. The casts come before the shifts because a promoted int
// could overflow at << 24.
std::uint32_t readU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t readU16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

struct Format
{
    std::uint16_t tag = 0;
    std::uint16_t numChannels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// p must point to size readable bytes; parseWav has checked that against the end of the file.
Format parseFormat(const unsigned char* p, std::uint32_t size)
{
    if (size < 16)
        fail("format chunk too short (" + std::to_string(size) + " bytes)");
    Format format;
    format.tag = readU16(p);
    format.numChannels = readU16(p + 2);
    format.sampleRate = readU32(p + 4);
    format.blockAlign = readU16(p + 12);
    format.bitsPerSample = readU16(p + 14);

    if (format.tag == formatExtensible)
    {
        // The sub-format GUID starts with the plain format tag.
        if (size < 40)
            fail("extensible format chunk too short (" + std::to_string(size) + " bytes)");
        // Offset 24 lies behind the 16 basic bytes, the extension's size (2), the valid bits (2)
        // and the channel mask (4). Only these two bytes of the GUID are looked at.
        format.tag = readU16(p + 24);
    }

    if (format.tag != formatPcm && format.tag != formatFloat)
        fail("unsupported sample format " + std::to_string(format.tag) +
             " (only PCM and IEEE float are read)");
    if (format.numChannels == 0)
        fail("no channels");
    if (format.sampleRate == 0)
        fail("sample rate 0");

    const bool pcmBits = format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                         format.bitsPerSample == 24 || format.bitsPerSample == 32;
    const bool floatBits = format.bitsPerSample == 32 || format.bitsPerSample == 64;
    if ((format.tag == formatPcm && !pcmBits) || (format.tag == formatFloat && !floatBits))
        fail("unsupported sample size of " + std::to_string(format.bitsPerSample) + " bits");
    // Also guarantees a blockAlign above 0, by which parseWav divides. The product is an int, so
    // it cannot wrap at 16 bits. Stereo at 24 bits needs 2 * 3 = 6.
    if (format.blockAlign != format.numChannels * (format.bitsPerSample / 8))
        fail("block alignment " + std::to_string(format.blockAlign) + " does not match " +
             std::to_string(format.numChannels) + " channels of " +
             std::to_string(format.bitsPerSample) + " bits");
    return format;
}

// Integers are divided by half their range, so the lowest value gives exactly -1. Float samples
// are passed on without clamping and may exceed +-1.
float decodeSample(const unsigned char* p, const Format& format)
{
    if (format.tag == formatFloat)
    {
        if (format.bitsPerSample == 32)
        {
            const std::uint32_t bits = readU32(p);
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        const std::uint64_t bits = readU32(p) | static_cast<std::uint64_t>(readU32(p + 4)) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return static_cast<float>(value);
    }
    switch (format.bitsPerSample)
    {
    case 8:
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
        return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(readU16(p))) / 32768.0f;
    case 24:
    {
        // The bytes go into the upper 24 bits so that the sample's sign bit becomes the int's. The
        // low byte is 0, so dividing by 256 is exact: FF FF FF becomes -256, then -1.
        const std::int32_t value =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                      static_cast<std::uint32_t>(p[1]) << 16 |
                                      static_cast<std::uint32_t>(p[2]) << 24) /
            256;
        return static_cast<float>(value) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(readU32(p))) /
                                  2147483648.0);
    }
}

} // namespace

WavAudio parseWav(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        fail("not a RIFF WAVE file");

    const unsigned char* formatChunk = nullptr;
    std::uint32_t formatSize = 0;
    const unsigned char* data = nullptr;
    std::uint64_t dataSize = 0;

    // 64 bits wide, because adding a chunk size of up to 4294967295 would wrap a 32-bit position
    // and could send the walk backwards.
    std::uint64_t pos = 12;
    // The chunks may come in any order. A later format chunk replaces an earlier one, while the
    // first data chunk is kept and further ones are skipped.
    while (pos + 8 <= bytes.size())
    {
        const unsigned char* header = bytes.data() + pos;
        const std::uint32_t size = readU32(header + 4);
        const std::uint64_t bodyStart = pos + 8;
        const std::uint64_t available = bytes.size() - bodyStart;
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            if (size > available)
                fail("file ends inside the format chunk");
            formatChunk = header + 8;
            formatSize = size;
        }
        else if (std::memcmp(header, "data", 4) == 0 && data == nullptr)
        {
            if (size > available)
                fail("file is truncated: the data chunk announces " + std::to_string(size) +
                     " bytes but only " + std::to_string(available) + " follow");
            data = header + 8;
            dataSize = size;
        }
        // Chunks are padded to an even size.
        pos = bodyStart + size + (size & 1u);
    }

    if (formatChunk == nullptr)
        fail("no format chunk");
    if (data == nullptr)
        fail("no data chunk");
    const Format format = parseFormat(formatChunk, formatSize);
    // An empty data chunk passes and yields channels without samples.
    if (dataSize % format.blockAlign != 0)
        fail("file is truncated: the data chunk ends inside a sample frame");

    const std::uint64_t numFrames = dataSize / format.blockAlign;
    const unsigned bytesPerSample = format.bitsPerSample / 8u;
    WavAudio audio;
    audio.sampleRate = format.sampleRate;
    audio.channels.assign(format.numChannels, std::vector<float>(numFrames));
    for (std::uint64_t i = 0; i < numFrames; ++i)
    {
        // Samples are interleaved: in 16-bit stereo, frame 3 of channel 1 starts at byte 3 * 4 + 1
        // * 2 = 14.
        const unsigned char* frame = data + i * format.blockAlign;
        for (unsigned c = 0; c < format.numChannels; ++c)
            audio.channels[c][i] = decodeSample(frame + c * bytesPerSample, format);
    }
    return audio;
}

WavAudio readWavFile(const std::string& path)
{
    // Looked at before opening: opening a FIFO blocks until a writer comes, and a
    // device such as /dev/zero never ends.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error)
        throw std::runtime_error("WAV: cannot open " + path + ": " + error.message());
    if (!std::filesystem::is_regular_file(status))
        throw std::runtime_error("WAV: " + path + " is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw std::runtime_error("WAV: cannot open " + path + ": " + error.message());
    // Keeps the cast to the signed streamsize below from changing the value.
    if (size > std::numeric_limits<std::streamsize>::max())
        throw std::runtime_error("WAV: " + path + " is too large to read");

    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("WAV: cannot open " + path);
    // Never more than the size seen above, however the file grows meanwhile.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (file.bad())
        throw std::runtime_error("WAV: cannot read " + path);
    // A file that shrank since its size was taken sets failbit, not badbit, so the bytes that did
    // arrive are kept and parseWav judges them.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    try
    {
        return parseWav(bytes);
    }
    catch (const std::runtime_error& e)
    {
        // parseWav knows no path, so it is added here. Other exception types, such as
        // std::bad_alloc, pass through unchanged.
        throw std::runtime_error(std::string(e.what()) + " (" + path + ")");
    }
}

} // namespace orvale
