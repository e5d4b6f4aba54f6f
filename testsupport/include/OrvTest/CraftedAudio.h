#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

/* Audio files built byte by byte, with any header field set to any value:
   valid files for fuzzing seeds and damaged ones for the tests of the header
   check. Every size a chunk announces is written as asked, whatever body
   follows, so a test can state one length and hold another.

   @code
   using namespace crafted;
   Bytes file = wavFile ({ {"fmt ", fmtBody (1, 2, 44100, 16)},
                           {"data", pcm16 (samples), 0xFFFFFFFF} });
   @endcode
*/
namespace crafted
{

using Bytes = std::vector<uint8_t>;

/** One chunk: its four-letter id, its body and the size its header announces
    (the body's own size when negative). Bodies of odd size get a pad byte. */
struct Chunk
{
    std::string id;
    Bytes body;
    int64_t announcedSize = -1;
};

inline void putLe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void putBe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void putId(Bytes& out, const std::string& id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(i < (int)id.size() ? uint8_t(id[(size_t)i]) : uint8_t(' '));
}

inline void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes chunks(const std::vector<Chunk>& list, bool bigEndian)
{
    Bytes out;
    for (const auto& chunk : list)
    {
        putId(out, chunk.id);
        const auto size =
            uint64_t(chunk.announcedSize >= 0 ? chunk.announcedSize : (int64_t)chunk.body.size());
        bigEndian ? putBe(out, size, 4) : putLe(out, size, 4);
        append(out, chunk.body);
        if (chunk.body.size() % 2 != 0 && chunk.announcedSize < 0)
            out.push_back(0);
    }
    return out;
}

/** A RIFF WAVE file of the chunks, its RIFF size the true one unless given. */
inline Bytes wavFile(const std::vector<Chunk>& list, int64_t riffSize = -1)
{
    const Bytes body = chunks(list, false);
    Bytes out;
    putId(out, "RIFF");
    putLe(out, uint64_t(riffSize >= 0 ? riffSize : int64_t(body.size() + 4)), 4);
    putId(out, "WAVE");
    append(out, body);
    return out;
}

/** An RF64 WAVE file: a ds64 chunk with the given RIFF and data sizes, then the chunks
    (a data chunk among them announces 0xFFFFFFFF to defer to ds64). */
inline Bytes rf64File(uint64_t riffSize, uint64_t dataSize, const std::vector<Chunk>& list)
{
    Bytes ds64;
    putLe(ds64, riffSize, 8);
    putLe(ds64, dataSize, 8);
    putLe(ds64, 0, 8);
    putLe(ds64, 0, 4);
    std::vector<Chunk> all{{"ds64", ds64}};
    all.insert(all.end(), list.begin(), list.end());
    Bytes out;
    putId(out, "RF64");
    putLe(out, 0xFFFFFFFFu, 4);
    putId(out, "WAVE");
    append(out, chunks(all, false));
    return out;
}

/** The 16-byte body of a WAV format chunk; the block alignment follows from the
    channels and bits unless given. */
inline Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                     int blockAlign = -1)
{
    const auto align = uint16_t(blockAlign >= 0 ? blockAlign : channels * (bits / 8));
    Bytes out;
    putLe(out, tag, 2);
    putLe(out, channels, 2);
    putLe(out, rate, 4);
    putLe(out, uint64_t(rate) * align, 4);
    putLe(out, align, 2);
    putLe(out, bits, 2);
    return out;
}

/** The 40-byte body of an extensible format chunk whose sub-format is the standard
    GUID of `subTag` (1 PCM, 3 float). */
inline Bytes extensibleFmtBody(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes out = fmtBody(0xFFFE, channels, rate, bits);
    putLe(out, 22, 2);
    putLe(out, bits, 2);
    putLe(out, channels == 2 ? 3 : 4, 4);
    putLe(out, subTag, 2);
    append(out,
           {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return out;
}

/** Samples as 16-bit integers, little- or big-endian. */
inline Bytes pcm16(const std::vector<float>& samples, bool bigEndian = false)
{
    Bytes out;
    out.reserve(samples.size() * 2);
    for (float s : samples)
    {
        const long v = std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f);
        bigEndian ? putBe(out, uint64_t(v), 2) : putLe(out, uint64_t(v), 2);
    }
    return out;
}

/** The 80-bit extended number of an AIFF sample rate (a whole number of Hz). */
inline Bytes extended(uint32_t rate)
{
    Bytes out;
    if (rate == 0)
        return Bytes(10, 0);
    int exponent = 16383 + 31;
    while ((rate & 0x80000000u) == 0)
        rate <<= 1, --exponent;
    putBe(out, uint64_t(exponent), 2);
    putBe(out, rate, 4);
    putBe(out, 0, 4);
    return out;
}

/** The body of an AIFF common chunk; with a compression type it is the AIFC form. */
inline Bytes commBody(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate,
                      const std::string& compression = {})
{
    Bytes out;
    putBe(out, channels, 2);
    putBe(out, frames, 4);
    putBe(out, bits, 2);
    append(out, extended(rate));
    if (!compression.empty())
    {
        putId(out, compression);
        append(out, {0, 0}); // an empty name and its pad byte
    }
    return out;
}

/** The body of an AIFF sound data chunk. */
inline Bytes ssndBody(const Bytes& data, uint32_t offset = 0)
{
    Bytes out;
    putBe(out, offset, 4);
    putBe(out, 0, 4);
    out.insert(out.end(), offset, 0);
    append(out, data);
    return out;
}

/** A FORM AIFF (or AIFC) file of the chunks. */
inline Bytes aiffFile(const std::vector<Chunk>& list, bool aifc = false, int64_t formSize = -1)
{
    const Bytes body = chunks(list, true);
    Bytes out;
    putId(out, "FORM");
    putBe(out, uint64_t(formSize >= 0 ? formSize : int64_t(body.size() + 4)), 4);
    putId(out, aifc ? "AIFC" : "AIFF");
    append(out, body);
    return out;
}

/** `count` samples of a quiet 440 Hz tone at 44.1 kHz, interleaved for `channels`. */
inline std::vector<float> tone(int count, int channels = 2)
{
    std::vector<float> out;
    out.reserve(size_t(count * channels));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(0.25f * float(std::sin(2.0 * 3.141592653589793 * 440.0 * i / 44100.0)));
    return out;
}

} // namespace crafted
