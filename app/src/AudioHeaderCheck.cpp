/*
 * Decides from a stream's header whether its audio can be read, and describes how the samples lie
 * in it. inspectAudioHeader() looks at the first 12 bytes and hands the stream to a WAV or an AIFF
 * chunk walk; both walks read through Bytes, share the limits in checkShape() and end in accept(),
 * which compares the stated with the present length. Helpers that can refuse return an optional
 * that is empty when the check passed, so a filled one is handed straight up as the verdict. The
 * resulting layout can then go to makeCanonicalHeader(), which writes a fresh, minimal header for
 * the frames really present. checkDecodedShape() applies the same limits to a rate and channel
 * count that come from a decoder instead of a header.
 */
#include "AudioHeaderCheck.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// WAV format tags and the extensible format's sub-format GUID tail: the
// standard GUIDs are the format tag followed by these 14 bytes.
constexpr uint16_t wavePcm = 1;
constexpr uint16_t waveFloat = 3;
constexpr uint16_t waveExtensible = 0xFFFE;
constexpr uint8_t standardGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The reader's frames are at most this big with the limits above (64 channels
// of 32 bits); its block loop needs a frame to fit its 5,760-byte buffer.
static_assert(mostReadableChannels * 4 <= 5760);

uint32_t le32(const uint8_t* p)
{
    // Put together byte by byte, so the result depends neither on the host's byte order nor on
    // alignment. The widening comes before the shift: a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint64_t le64(const uint8_t* p)
{
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// A chunk identifier as a reader would want it shown: 'fmt ' or, when it is
// not printable text, its bytes in hex.
juce::String chunkName(const uint8_t* id)
{
    bool printable = true;
    for (int i = 0; i < 4; ++i)
        printable = printable && id[i] >= 0x20 && id[i] < 0x7F;
    // The accepted range, 0x20 to 0x7E, is plain ASCII, so the bytes are valid UTF-8 as they
    // stand. The space belongs to it because identifiers such as 'fmt ' are padded with one.
    if (printable)
        return "'" + juce::String::fromUTF8(reinterpret_cast<const char*>(id), 4) + "'";
    return "0x" + juce::String::toHexString(id, 4, 0);
}

// Positioned reads with the file's real end as the only authority on length.
class Bytes
{
public:
    // The length is taken once, and the stream is only referenced, so it must outlive this object.
    explicit Bytes(juce::InputStream& stream) : input(stream), size(stream.getTotalLength()) {}

    int64_t getSize() const noexcept { return size; }

    bool read(int64_t position, void* destination, int count)
    {
        // The range is checked before the stream is moved, in 64 bits, so a position computed from
        // a chunk size of nearly 4 GiB does not wrap. A read that delivers fewer bytes than asked
        // counts as failed, though the destination may then be partly filled.
        if (position < 0 || count < 0 || position + count > size || !input.setPosition(position))
            return false;
        return input.read(destination, count) == count;
    }

private:
    juce::InputStream& input;
    int64_t size;
};

AudioHeaderCheck refuse(AudioFileVerdict verdict, const juce::String& reason)
{
    AudioHeaderCheck check;
    check.verdict = verdict;
    check.reason = reason;
    return check;
}

AudioHeaderCheck corrupt(const juce::String& reason)
{
    // The reason is a clause without capital or full stop, as the sentence is completed here.
    // Corrupt is used where a header contradicts itself or lacks something it needs; unsupported()
    // is for content that is merely not read.
    return refuse(AudioFileVerdict::corruptHeader, "Corrupt header: " + reason + ".");
}

AudioHeaderCheck unsupported(const juce::String& reason)
{
    return refuse(AudioFileVerdict::unsupportedFormat, "Unsupported format: " + reason + ".");
}

juce::String bytesText(uint64_t n)
{
    return juce::String((juce::int64)n) + (n == 1 ? " byte" : " bytes");
}

// One chunk header of a RIFF (little-endian sizes) or IFF (big-endian) file.
struct ChunkHeader
{
    uint8_t id[4];
    // The size as the file states it: without the 8 header bytes and without the pad byte that
    // follows an odd size.
    uint32_t size;
    int64_t body;      // where the chunk's body starts
    int64_t available; // bytes of the file from there on

    bool is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
    // Compared in 64 bits, since a stated size can exceed what a signed 32-bit number holds. A
    // chunk of 100 bytes with 60 left in the file overhangs; one that ends exactly at the end of
    // the file does not.
    bool overhangs() const { return int64_t(size) > available; }
};

std::optional<ChunkHeader> readChunkHeader(Bytes& bytes, int64_t position, bool bigEndian)
{
    uint8_t raw[8];
    if (!bytes.read(position, raw, 8))
        return std::nullopt;
    ChunkHeader chunk;
    std::memcpy(chunk.id, raw, 4);
    chunk.size = bigEndian ? be32(raw + 4) : le32(raw + 4);
    chunk.body = position + 8;
    // Not negative, because the 8 header bytes were just read and so the body starts at or before
    // the end of the file. The unsigned cast in overhanging() relies on that.
    chunk.available = bytes.getSize() - chunk.body;
    return chunk;
}

// Nothing after a chunk that runs past the end of the file can be found.
AudioHeaderCheck overhanging(const ChunkHeader& chunk)
{
    return corrupt("the " + chunkName(chunk.id) + " chunk announces " + bytesText(chunk.size) +
                   " but only " + bytesText(uint64_t(chunk.available)) + " follow");
}

// The rate, channel and sample-size checks both containers share.
std::optional<AudioHeaderCheck> checkShape(int64_t rate, int64_t channels, int bits,
                                           const juce::String& encoding)
{
    // The parameters are wider than the header fields, so an unsigned 32-bit rate arrives here
    // without turning negative.
    if (channels <= 0)
        return corrupt("the header gives " + juce::String((juce::int64)channels) + " channels");
    if (channels > mostReadableChannels)
        return unsupported(juce::String((juce::int64)channels) + " channels (at most " +
                           juce::String(mostReadableChannels) + " are read)");
    if (rate <= 0)
        return corrupt("the sample rate is " + juce::String((juce::int64)rate) + " Hz");
    if (rate < lowestReadableRate || rate > highestReadableRate)
        return unsupported("a sample rate of " + juce::String((juce::int64)rate) + " Hz (" +
                           juce::String(lowestReadableRate) + " to " +
                           juce::String(highestReadableRate) + " Hz are read)");
    if (bits == 0)
        return corrupt("the sample size is 0 bits");
    // After this, a sample is a whole number of bytes and a frame is at least one byte. The
    // divisions by the frame size in both chunk walks depend on it, so they must come after this
    // check.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return unsupported(juce::String(bits) + "-bit " + encoding +
                           " samples (8, 16, 24 and 32 bits are read)");
    return std::nullopt;
}

// Sets the verdict from the stated and the present length.
AudioHeaderCheck accept(AudioStreamLayout layout, const juce::String& whatStates)
{
    AudioHeaderCheck check;
    check.layout = layout;
    // A truncated file still carries its full layout, so the frames that are there can be used:
    // 1000 stated and 400 present gives truncated with presentFrames at 400. Equal counts, also
    // two zeros, give readable.
    if (layout.presentFrames < layout.statedFrames)
    {
        check.verdict = AudioFileVerdict::truncated;
        check.reason = "Truncated: " + whatStates + " " +
                       juce::String((juce::int64)layout.statedFrames) +
                       " sample frames but the file holds only " +
                       juce::String((juce::int64)layout.presentFrames) + ".";
    }
    else
    {
        check.verdict = AudioFileVerdict::readable;
    }
    return check;
}

//==============================================================================
struct WavFormat
{
    // The tag is the effective one: for the extensible format parseWavFormat() replaces it with
    // the sub-format's tag, so later code meets only PCM or float.
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

juce::String waveTagName(uint16_t tag)
{
    switch (tag)
    {
    case 2:
        return "Microsoft ADPCM";
    case 6:
        return "A-law";
    case 7:
        return "mu-law";
    case 0x11:
        return "IMA ADPCM";
    case 0x50:
    case 0x55:
        return "MPEG audio";
    default:
        // Padded to four digits, so tag 0x31 reads "format tag 0x0031".
        return "format tag 0x" + juce::String::toHexString((int)tag).paddedLeft('0', 4);
    }
}

std::optional<AudioHeaderCheck> parseWavFormat(Bytes& bytes, int64_t body, uint32_t size,
                                               WavFormat& format)
{
    if (size < 16)
        return corrupt("the format chunk holds " + bytesText(size) + " where 16 are needed");
    uint8_t f[40] = {};
    // A longer chunk is read only up to the 40 bytes used here. A shorter one leaves the rest of
    // the buffer at zero, which is why the extensible branch asks for the full 40 before it looks
    // beyond byte 16.
    if (!bytes.read(body, f, (int)std::min<uint32_t>(size, 40)))
        return corrupt("the format chunk cannot be read");
    format.tag = le16(f);
    format.channels = le16(f + 2);
    format.rate = le32(f + 4);
    format.blockAlign = le16(f + 12);
    format.bits = le16(f + 14);

    if (format.tag == waveExtensible)
    {
        if (size < 40)
            return corrupt("the extensible format chunk holds " + bytesText(size) +
                           " where 40 are needed");
        const uint16_t subTag = le16(f + 24);
        // The sub-format GUID fills bytes 24 to 39: two bytes of tag, then the 14 bytes of the
        // tail. Without comparing the tail, a foreign GUID that happens to begin with 1 or 3 would
        // pass as PCM or float.
        if (std::memcmp(f + 26, standardGuidTail, sizeof standardGuidTail) != 0 ||
            (subTag != wavePcm && subTag != waveFloat))
            return unsupported("a WAV sub-format other than PCM or float");
        format.tag = subTag;
    }
    if (format.tag != wavePcm && format.tag != waveFloat)
        return unsupported("WAV encoding " + waveTagName(format.tag) +
                           " (PCM and 32-bit float are read)");

    const bool isFloat = format.tag == waveFloat;
    // Tested before checkShape(), so that 64-bit float is refused as float. Float that gets past
    // here has 32 bits, which checkShape() accepts, so its "PCM" wording for a bad sample size is
    // only used for PCM.
    if (isFloat && format.bits != 32)
        return unsupported(juce::String(format.bits) +
                           "-bit float WAV samples (32-bit float is read)");
    if (auto refused = checkShape(format.rate, format.channels, format.bits, "PCM"))
        return refused;
    // Samples must be packed without padding: 2 channels of 16 bits need 4 bytes. Stereo 24-bit
    // samples need 6, so a file that keeps them in 4-byte slots and states 8 is refused.
    if (format.blockAlign != format.channels * (format.bits / 8))
        return corrupt("the block alignment of " + juce::String(format.blockAlign) +
                       " bytes does not match " + juce::String(format.channels) + " channels of " +
                       juce::String(format.bits) + " bits");
    return std::nullopt;
}

AudioHeaderCheck inspectWav(Bytes& bytes, const uint8_t* head)
{
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
    if (std::memcmp(head + 8, "WAVE", 4) != 0)
        return unsupported("a RIFF file of type " + chunkName(head + 8) + ", not WAVE");

    const int64_t fileSize = bytes.getSize();
    // A recording that was never finished leaves its RIFF size at 0: then the
    // chunks are looked for over the whole file.
    const uint32_t riffSize = le32(head + 4);
    // The RIFF size does not count the first 8 bytes, hence the 8 added here. This end only limits
    // where chunk headers are looked for; how many samples are present is measured against the
    // file size further down.
    int64_t end = riffSize == 0 ? fileSize : std::min<int64_t>(fileSize, 8 + int64_t(riffSize));
    int64_t position = 12;
    uint64_t ds64DataSize = 0;
    if (rf64)
    {
        uint8_t ds64[36];
        // The 36 bytes are the chunk's 8-byte header and the 28 bytes of fixed fields, which must
        // come directly after the 12-byte file header.
        if (!bytes.read(12, ds64, 36) || std::memcmp(ds64, "ds64", 4) != 0 || le32(ds64 + 4) < 28)
            return corrupt("the RF64 file has no complete 'ds64' chunk after its header");
        const uint64_t riffSize = le64(ds64 + 8);
        // The stated size is compared before 8 is added, because a 64-bit size close to the
        // maximum would wrap round in the sum and give a tiny end.
        end = riffSize > uint64_t(fileSize) ? fileSize : std::min<int64_t>(fileSize, 8 + riffSize);
        ds64DataSize = le64(ds64 + 16);
        const uint32_t ds64Size = le32(ds64 + 4);
        // 20 is the 12-byte file header plus the 8-byte chunk header. A ds64 chunk of 28 bytes
        // puts the next chunk at byte 48, one of 29 at byte 50, after its pad byte.
        position = 20 + int64_t(ds64Size) + (ds64Size & 1);
    }

    std::optional<WavFormat> format;
    int64_t dataStart = -1;
    uint64_t statedBytes = 0;
    // Each turn moves on by at least the 8 header bytes, so even a row of empty chunks comes to an
    // end. Fewer than 8 bytes left over are ignored.
    while (position + 8 <= end)
    {
        const std::optional<ChunkHeader> chunk = readChunkHeader(bytes, position, false);
        if (!chunk)
            break;
        // Looked for before the overhang test: a data chunk that runs past the end of the file
        // means a truncated file that can still be played, while another chunk doing so hides
        // whatever follows it and is refused.
        if (chunk->is("data"))
        {
            // In RF64 a 32-bit size of 0xFFFFFFFF says that the real one is in the ds64 chunk. In
            // a plain RIFF file the same value is taken literally.
            statedBytes = rf64 && chunk->size == 0xFFFFFFFFu ? ds64DataSize : chunk->size;
            // Unfinished too: its samples run to the end of the file.
            if (riffSize == 0 && statedBytes == 0)
                statedBytes = uint64_t(fileSize - chunk->body);
            dataStart = chunk->body;
            break; // the samples are all that is read; what follows does not matter
        }
        if (chunk->overhangs())
            return overhanging(*chunk);
        if (chunk->is("fmt "))
        {
            // Which of two formats the samples are in cannot be known: reading
            // them as either may hear twice the length or half the channels.
            if (format)
                return corrupt("the file has a second format chunk ('fmt ') at byte " +
                               juce::String((juce::int64)position) +
                               ", and its samples could be read in either format");
            WavFormat parsed;
            if (auto refused = parseWavFormat(bytes, chunk->body, chunk->size, parsed))
                return *refused;
            format = parsed;
        }
        // Chunks start at even distances, so an odd size is followed by a pad byte it does not
        // count: a chunk at byte 36 with 5 bytes of body is followed by one at byte 50.
        position = chunk->body + int64_t(chunk->size) + (chunk->size & 1);
    }

    // The walk stops at the data chunk, so a format chunk that comes after the samples is not seen
    // and ends here as well.
    if (!format)
        return corrupt("the file has no format chunk ('fmt ') before its samples");
    if (dataStart < 0)
        return corrupt("the file has no data chunk");

    AudioStreamLayout layout;
    layout.container = AudioContainer::wav;
    layout.sampleRate = (int)format->rate;
    layout.numChannels = format->channels;
    layout.bitsPerSample = format->bits;
    layout.isFloat = format->tag == waveFloat;
    layout.littleEndian = true;
    layout.dataOffset = dataStart;
    const auto frameBytes = uint64_t(layout.bytesPerFrame());
    // With 4-byte frames, 4000 bytes stated and 1000 left in the file give 1000 stated and 250
    // present frames, which accept() reports as truncated. The divisions round down, so an
    // incomplete last frame is not counted.
    const uint64_t presentBytes = std::min<uint64_t>(statedBytes, uint64_t(fileSize - dataStart));
    layout.statedFrames = int64_t(statedBytes / frameBytes);
    layout.presentFrames = int64_t(presentBytes / frameBytes);
    return accept(layout, "the data chunk announces");
}

//==============================================================================
// The sample rate of an AIFF COMM chunk: an 80-bit IEEE extended number.
std::optional<double> extendedToDouble(const uint8_t* p)
{
    // The first two bytes hold the sign and a 15-bit exponent; the 64-bit mantissa has its leading
    // 1 written out. For 44100 Hz the exponent is 16398 and the mantissa 44100 times 2 to the
    // 48th, and 16398 - 16383 - 63 = -48 scales it back. An exponent of all ones is infinity or
    // not a number, so there is no value to return.
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    if (exponent == 0x7FFF)
        return std::nullopt;
    const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) != 0 ? -value : value;
}

// The common chunk: channels, frames, sample size, rate and, for AIFC, the
// compression type.
std::optional<AudioHeaderCheck> parseComm(Bytes& bytes, const ChunkHeader& chunk, bool aifc,
                                          AudioStreamLayout& layout)
{
    uint8_t comm[22] = {};
    // The compression type takes the four bytes after the 18 common ones, hence 22 for AIFC. A
    // name that follows it is not read.
    if (chunk.size < 18 || (aifc && chunk.size < 22) ||
        !bytes.read(chunk.body, comm, (int)std::min<uint32_t>(chunk.size, 22)))
        return corrupt("the common chunk (COMM) holds " + bytesText(chunk.size) + " where " +
                       (aifc ? "22" : "18") + " are needed");
    const int channels = be16(comm);
    const int bits = be16(comm + 6);
    const std::optional<double> rate = extendedToDouble(comm + 8);
    if (!rate || !(*rate >= 0.0))
        return corrupt("the sample rate is not a positive number");
    // Converting a huge double to an integer is undefined, so the rate is capped first. The cap is
    // still a thousand times the highest rate read, so checkShape() refuses such a rate all the
    // same. A fraction is cut off: 0.5 Hz becomes 0 and is refused too.
    const double clampedRate = std::min(*rate, double(highestReadableRate) * 1000.0);
    juce::String encoding = "PCM";
    if (aifc)
    {
        const uint8_t* type = comm + 18;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        // "NONE" and "twos" change nothing, because inspectAiff() has already set big-endian
        // integers as the starting point. Float samples stay big-endian as well.
        if (is("sowt"))
            layout.littleEndian = true;
        else if (is("fl32") || is("FL32"))
            layout.isFloat = true, encoding = "float";
        else if (!is("NONE") && !is("twos"))
            return unsupported("AIFC compression " + chunkName(type) +
                               " (uncompressed PCM and 32-bit float are read)");
    }
    if (auto refused = checkShape(int64_t(clampedRate), channels, bits, encoding))
        return refused;
    if (layout.isFloat && bits != 32)
        return unsupported(juce::String(bits) + "-bit float AIFC samples");
    layout.numChannels = channels;
    layout.bitsPerSample = bits;
    layout.sampleRate = int(clampedRate);
    layout.statedFrames = int64_t(be32(comm + 2));
    return std::nullopt;
}

// The sound data chunk: where its samples start and how many of its bytes the
// file holds.
std::optional<AudioHeaderCheck> parseSound(Bytes& bytes, const ChunkHeader& chunk,
                                           int64_t& soundStart, uint64_t& soundBytes)
{
    uint8_t ssnd[8];
    if (chunk.size < 8 || !bytes.read(chunk.body, ssnd, 8))
        return corrupt("the sound data chunk (SSND) is " + bytesText(chunk.size) +
                       " long, shorter than its own 8-byte header");
    const uint32_t offset = be32(ssnd);
    // The size was checked to be at least 8, so the subtraction cannot wrap. In a chunk of 108
    // bytes an offset of 100 is still accepted and leaves no samples; 101 is refused.
    if (uint64_t(offset) > uint64_t(chunk.size) - 8)
        return corrupt("the sound data chunk's offset of " + bytesText(offset) +
                       " lies beyond its " + bytesText(chunk.size));
    soundStart = chunk.body + 8 + offset;
    // The smaller of what the chunk states and what the file holds. The inner maximum covers an
    // offset that points past the end of a cut file, where the difference would be negative and
    // turn into a huge unsigned number.
    soundBytes = std::min<uint64_t>(uint64_t(chunk.size) - 8 - offset,
                                    uint64_t(std::max<int64_t>(0, bytes.getSize() - soundStart)));
    return std::nullopt;
}

AudioHeaderCheck inspectAiff(Bytes& bytes, const uint8_t* head)
{
    const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(head + 8, "AIFF", 4) != 0)
        return unsupported("an IFF file of type " + chunkName(head + 8) + ", not AIFF");

    const int64_t fileSize = bytes.getSize();
    // Here a size of 0 gets no special treatment as it does for WAV: the end is then byte 8, the
    // walk does not start, and the file is refused for having no common chunk.
    const int64_t end = std::min<int64_t>(fileSize, 8 + int64_t(be32(head + 4)));
    AudioStreamLayout layout;
    layout.container = AudioContainer::aiff;
    layout.littleEndian = false;
    bool haveComm = false;
    int64_t soundStart = -1;
    uint64_t soundBytes = 0;

    // The common and the sound chunk may come in either order; the walk ends as soon as both are
    // known. If the sound comes first, its place is kept and the walk goes on to find the format.
    for (int64_t position = 12; position + 8 <= end;)
    {
        const std::optional<ChunkHeader> chunk = readChunkHeader(bytes, position, true);
        if (!chunk)
            break;
        if (chunk->is("SSND"))
        {
            if (auto refused = parseSound(bytes, *chunk, soundStart, soundBytes))
                return *refused;
            if (haveComm || chunk->overhangs())
                break; // a cut sound chunk is the file's last
        }
        else if (chunk->overhangs())
        {
            return overhanging(*chunk);
        }
        else if (chunk->is("COMM"))
        {
            if (haveComm)
                return corrupt("the file has a second common chunk (COMM) at byte " +
                               juce::String((juce::int64)position) +
                               ", and its samples could be read in either format");
            if (auto refused = parseComm(bytes, *chunk, aifc, layout))
                return *refused;
            haveComm = true;
            if (soundStart >= 0)
                break;
        }
        position = chunk->body + int64_t(chunk->size) + (chunk->size & 1);
    }

    if (!haveComm)
        return corrupt("the file has no common chunk (COMM)");
    if (soundStart < 0)
    {
        // A file without a sound chunk is accepted only when it states 0 frames. Its data offset
        // is then put at the end of the chunks, so it still has a valid place with nothing to
        // read.
        if (layout.statedFrames > 0)
            return corrupt("the file announces " + juce::String((juce::int64)layout.statedFrames) +
                           " sample frames but has no sound data chunk (SSND)");
        soundStart = std::min<int64_t>(fileSize, end);
    }
    layout.dataOffset = soundStart;
    // The common chunk gives the length and the sound chunk can only shorten it. With 1000 frames
    // of 4 bytes stated, 3000 bytes of sound give 750 frames and a truncated file, while 5000
    // bytes give 1000 and the surplus is ignored.
    layout.presentFrames = std::min<int64_t>(
        layout.statedFrames, int64_t(soundBytes / uint64_t(layout.bytesPerFrame())));
    return accept(layout, "the common chunk announces");
}

//==============================================================================
void putLe16(juce::MemoryOutputStream& out, int v)
{
    out.writeShort((short)v);
}
void putLe32(juce::MemoryOutputStream& out, uint32_t v)
{
    out.writeInt((int)v);
}

juce::MemoryBlock canonicalWav(const AudioStreamLayout& layout)
{
    // Built from the present frames, not the stated ones, so the header of a truncated file agrees
    // with the data that follows it.
    const uint64_t dataBytes = uint64_t(layout.presentFrames) * uint64_t(layout.bytesPerFrame());
    // The 32-bit sizes must hold the data plus the header bytes they count. The 80 bytes kept free
    // are the length of the longer, RF64 form of this header.
    const bool rf64 = dataBytes > 0xFFFFFFFFull - 80;
    juce::MemoryOutputStream out;
    out.write(rf64 ? "RF64" : "RIFF", 4);
    // 36 counts what follows this field apart from the samples: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header. 4000 bytes of samples give 4036. The RF64 form adds
    // the 36 bytes of its ds64 chunk, hence 72 there.
    putLe32(out, rf64 ? 0xFFFFFFFFu : uint32_t(dataBytes + 36));
    out.write("WAVE", 4);
    if (rf64)
    {
        out.write("ds64", 4);
        putLe32(out, 28);
        out.writeInt64(int64_t(dataBytes + 72));
        out.writeInt64(int64_t(dataBytes));
        out.writeInt64(layout.presentFrames);
        putLe32(out, 0);
    }
    out.write("fmt ", 4);
    putLe32(out, 16);
    putLe16(out, layout.isFloat ? waveFloat : wavePcm);
    putLe16(out, layout.numChannels);
    putLe32(out, uint32_t(layout.sampleRate));
    putLe32(out, uint32_t(layout.sampleRate) * uint32_t(layout.bytesPerFrame()));
    putLe16(out, layout.bytesPerFrame());
    putLe16(out, layout.bitsPerSample);
    out.write("data", 4);
    putLe32(out, rf64 ? 0xFFFFFFFFu : uint32_t(dataBytes));
    return out.getMemoryBlock();
}

// The 80-bit extended form of a whole number of Hz.
void putExtended(juce::MemoryOutputStream& out, int rate)
{
    int exponent = 16383 + 31;
    auto mantissa = uint32_t(rate);
    // Shifts the rate until its top bit is set, as the format wants the leading 1 written out, and
    // lowers the exponent by one each time. 44100 takes 16 shifts and gives exponent 16398 and
    // mantissa 0xAC440000. A rate of 0 would loop for ever; layouts that passed checkShape() have
    // a positive one.
    while ((mantissa & 0x80000000u) == 0)
        mantissa <<= 1, --exponent;
    out.writeShortBigEndian((short)exponent);
    out.writeIntBigEndian((int)mantissa);
    out.writeIntBigEndian(0);
}

juce::MemoryBlock canonicalAiff(const AudioStreamLayout& layout)
{
    // Fits 32 bits for a layout from inspectAiff(), whose present frames lie within one sound
    // chunk with a 32-bit size.
    const uint32_t dataBytes = uint32_t(layout.presentFrames) * uint32_t(layout.bytesPerFrame());
    // Plain AIFF can only state big-endian integers, so little-endian or float samples need AIFC
    // with its compression type. An AIFC file with "NONE" or "twos" comes out as plain AIFF.
    const bool aifc = layout.littleEndian || layout.isFloat;
    // COMM: 18 bytes, and for AIFC the compression type and an empty name (a
    // count byte and a pad byte).
    const uint32_t commSize = aifc ? 24 : 18;
    juce::MemoryOutputStream out;
    out.write("FORM", 4);
    // The sum is the form type (4), the COMM chunk with its header, the SSND header with its two
    // fields (16), the samples and, for AIFC, the 12-byte FVER chunk. Plain AIFF with 4000 bytes
    // of samples gives 4046. A chunk added or resized below must be counted here too.
    out.writeIntBigEndian(int(4 + 8 + commSize + 16 + dataBytes + (aifc ? 12 : 0)));
    out.write(aifc ? "AIFC" : "AIFF", 4);
    if (aifc)
    {
        out.write("FVER", 4);
        out.writeIntBigEndian(4);
        out.writeIntBigEndian((int)0xA2805140);
    }
    out.write("COMM", 4);
    out.writeIntBigEndian((int)commSize);
    out.writeShortBigEndian((short)layout.numChannels);
    out.writeIntBigEndian((int)layout.presentFrames);
    out.writeShortBigEndian((short)layout.bitsPerSample);
    putExtended(out, layout.sampleRate);
    if (aifc)
    {
        out.write(layout.isFloat ? "fl32" : "sowt", 4);
        out.writeShort(0);
    }
    out.write("SSND", 4);
    // The 8 bytes are the offset and block size written next, both 0, so the samples begin
    // directly after this header.
    out.writeIntBigEndian(int(8 + dataBytes));
    out.writeIntBigEndian(0);
    out.writeIntBigEndian(0);
    return out.getMemoryBlock();
}
} // namespace

namespace
{
// Formats recognised by their first bytes but not read, for a reason that names them.
const char* unreadFormatName(const uint8_t* head)
{
    // Expects the 12 bytes that inspectAudioHeader() filled. The position is needed for "ftyp",
    // which follows a 4-byte size in MP4 files.
    const auto starts = [head](const char* magic, int at = 0)
    { return std::memcmp(head + at, magic, std::strlen(magic)) == 0; };
    if (starts("fLaC"))
        return "FLAC audio";
    if (starts("OggS"))
        return "an Ogg stream";
    if (starts("ftyp", 4))
        return "an MP4 or M4A file";
    if (starts("RIFX"))
        return "a big-endian RIFF (RIFX) file";
    if (starts("caff"))
        return "a Core Audio (CAF) file";
    return nullptr;
}
} // namespace

AudioHeaderCheck inspectAudioHeader(juce::InputStream& input)
{
    Bytes bytes(input);
    uint8_t head[12] = {};
    const auto size = bytes.getSize();
    // The result may be ignored: bytes that were not read stay zero and match none of the
    // identifiers. A file with fewer than 12 bytes that does begin like a WAV or AIFF file is
    // refused below with its length.
    bytes.read(0, head, (int)std::min<int64_t>(size, 12));
    const auto starts = [&head](const char* magic) { return std::memcmp(head, magic, 4) == 0; };

    AudioHeaderCheck check;
    const bool wav = starts("RIFF") || starts("RF64");
    if (wav || starts("FORM"))
    {
        check = size < 12 ? corrupt("the file ends after " + bytesText(uint64_t(size)) +
                                    ", inside its first header")
                : wav     ? inspectWav(bytes, head)
                          : inspectAiff(bytes, head);
        // Also for a refusal: the kind was recognised.
        check.layout.container = wav ? AudioContainer::wav : AudioContainer::aiff;
    }
    else if (size == 0)
        check = unsupported("the file is empty");
    else if (const char* other = unreadFormatName(head); other != nullptr)
        check = unsupported(juce::String("the file holds ") + other +
                            " (WAV, AIFF, MP3 and WMA are read)");
    else
    {
        // MP3 and WMA files land here, as their own marks are not looked for. The verdict is still
        // unsupported; what sets this case apart is the container, so a caller must look at both.
        check = unsupported("not a WAV or AIFF file");
        check.layout.container = AudioContainer::compressed;
    }
    // The checks leave the stream wherever their last read ended, so it is put back to the start
    // for whoever reads it next.
    input.setPosition(0);
    return check;
}

juce::MemoryBlock makeCanonicalHeader(const AudioStreamLayout& layout)
{
    // Whatever is not AIFF gets a WAV header, a layout marked as compressed included.
    return layout.container == AudioContainer::aiff ? canonicalAiff(layout) : canonicalWav(layout);
}

AudioHeaderCheck checkDecodedShape(double sampleRate, int numChannels)
{
    // An infinite rate or one that is not a number becomes 0, which checkShape() refuses as 0 Hz.
    // The cap keeps large values within what the integer conversions can hold.
    const double rate = std::isfinite(sampleRate) ? std::min(sampleRate, 1.0e9) : 0.0;
    if (auto refused = checkShape(int64_t(rate), numChannels, 32, "float"))
        return *refused;
    // Only the shape is filled in. The frame counts and the data offset keep their defaults, as
    // neither is known from a rate and a channel count.
    AudioHeaderCheck check;
    check.verdict = AudioFileVerdict::readable;
    check.layout.container = AudioContainer::compressed;
    check.layout.sampleRate = int(rate);
    check.layout.numChannels = numChannels;
    check.layout.bitsPerSample = 32;
    check.layout.isFloat = true;
    return check;
}
