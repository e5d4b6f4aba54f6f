/*
 * Funnels files, open streams and format manager requests into makeReader, which inspects the
 * header and picks a route. WAV and AIFF go to readChecked, where a JUCE reader decodes a rebuilt
 * header spliced in front of the samples present; MP3 and WMA go to readCompressed and FFmpeg.
 * Both routes wrap their decoder in a CheckedReader, which asks a callback after each read how far
 * the data still reaches. A refusal carries a verdict and a reason, and deletes the stream only if
 * ownership came with it.
 */
#include "CheckedAudioFormat.h"

#include "FfmpegAudioFormat.h"
#include "FfmpegLibrary.h"
#include "FfmpegStreamDecoder.h"
#include "FileAccess.h"

#include <cmath>
#include <functional>

namespace
{
/* A header written in memory followed by a region of another stream: what the
   bundled readers are given, so they see the checked shape and the samples
   present and nothing else of the file. */
class SplicedInputStream : public juce::InputStream
{
public:
    // The block is moved into header before total is computed from it, which relies on header
    // being declared first. dataLength counts bytes: a 44-byte header and 1000 data bytes make a
    // total of 1044.
    SplicedInputStream(juce::MemoryBlock headerToUse, juce::InputStream* sourceToUse,
                       int64_t dataStart, int64_t dataLength)
        : header(std::move(headerToUse)), source(sourceToUse), dataOffset(dataStart),
          total((int64_t)header.getSize() + dataLength)
    {
    }

    // Deletes the source by default, so a JUCE reader that owns this stream frees the whole chain.
    ~SplicedInputStream() override
    {
        if (ownsSource)
            delete source;
    }

    /** Leaves the source to whoever gave it. */
    void releaseSource() noexcept { ownsSource = false; }

    /** Where the source's data ran out in a read (it shrank since it was
        checked), as a position of this stream; its total length until then. */
    int64_t getDataEnd() const noexcept { return dataEnd; }

    int64_t getHeaderSize() const noexcept { return (int64_t)header.getSize(); }

    // Stays as computed at construction even when the source shrinks; the loss shows only in
    // dataEnd.
    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        // A seek out of range lands on the nearest end, so read() can rely on a position between 0
        // and total.
        position = juce::jlimit<juce::int64>(0, total, newPosition);
        return true;
    }

    // Loops because one request can span both parts. With a 44-byte header, 100 bytes asked for at
    // position 40 come as 4 from memory and 96 from the source, starting at dataOffset.
    int read(void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*>(destination);
        int done = 0;
        const auto headerSize = (int64_t)header.getSize();
        while (done < maxBytes && position < total)
        {
            // The bound by total keeps whatever follows the sample data in the source out of
            // reach.
            const int want = (int)std::min<int64_t>(maxBytes - done, total - position);
            int got = 0;
            if (position < headerSize)
            {
                got = (int)std::min<int64_t>(want, headerSize - position);
                std::memcpy(out + done, static_cast<const char*>(header.getData()) + position,
                            (size_t)got);
            }
            else
            {
                // The source's own position is not tracked here, so every pass seeks first.
                // Subtracting the header size turns a position of this stream into an offset
                // within the data.
                if (!source->setPosition(dataOffset + position - headerSize))
                {
                    dataEnd = std::min(dataEnd, position);
                    break;
                }
                got = source->read(out + done, want);
                if (got <= 0)
                {
                    // The minimum keeps the earliest position at which a read failed; a later
                    // failure further on cannot raise it again.
                    dataEnd = std::min(dataEnd, position);
                    break;
                }
            }
            done += got;
            position += got;
        }
        return done;
    }

private:
    juce::MemoryBlock header;
    juce::InputStream* source;
    bool ownsSource = true;
    int64_t dataOffset;
    int64_t total;
    int64_t position = 0;
    // Initialised from total, which must therefore stay declared above it.
    int64_t dataEnd = total;
};

/* The reader handed out for every format: the bundled or FFmpeg reader behind
   it does the decoding; this one keeps the promises of ReadHealth. */
class CheckedReader final : public juce::AudioFormatReader
{
public:
    /** `dataEnd` tells how many samples per channel the source still holds. */
    CheckedReader(std::unique_ptr<juce::AudioFormatReader> decoding,
                  std::function<juce::int64()> dataEnd)
        : juce::AudioFormatReader(nullptr, decoding->getFormatName()), inner(std::move(decoding)),
          readableEnd(std::move(dataEnd))
    {
        // The base class gets no stream, because inner owns it. JUCE callers read these fields
        // directly from the outer reader, so they are copied once; changes made to inner
        // afterwards would not show.
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        lengthInSamples = inner->lengthInSamples;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
        metadataValues = inner->metadataValues;
    }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        // Must run before readableEnd() is asked, because this very read may be what discovers the
        // missing data.
        bool intact = inner->readSamples(destChannels, numDestChannels, startOffsetInDestBuffer,
                                         startSampleInFile, numSamples);
        // The bundled readers zero what a short read leaves but call the read
        // a success; past the data's end everything is silence, and a read
        // that reaches into what the file no longer holds has failed.
        const juce::int64 readable = std::min(readableEnd(), lengthInSamples);
        const juce::int64 end = startSampleInFile + numSamples;
        // Running past the end of an undamaged file is no failure, hence the first test. The last
        // one exempts reads that begin beyond the announced length.
        if (readable < lengthInSamples && end > readable && startSampleInFile < lengthInSamples)
        {
            // With a length of 2000, readable at 1000 and 500 samples asked for from 800, skip is
            // 200 and the last 300 samples of each channel are zeroed. A read from 1200 has skip 0
            // and is zeroed whole. Integer zeros also serve float data, since 0.0f has all bits
            // clear.
            const juce::int64 from = std::max(startSampleInFile, readable);
            const auto skip = int(from - startSampleInFile);
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    std::fill_n(destChannels[c] + startOffsetInDestBuffer + skip, numSamples - skip,
                                0);
            intact = false;
        }
        // Integer samples cannot be NaN or infinite, and their bits must not be interpreted as
        // floats.
        if (usesFloatingPointData)
            silenceNonFinite(destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
        return intact;
    }

    ReadHealth getHealth() const { return {std::min(readableEnd(), lengthInSamples), nonFinite}; }

private:
    // Cleans only the caller's buffer, so a damaged sample that is read twice is counted twice.
    // Channels the caller passed as null are neither touched nor counted.
    void silenceNonFinite(int* const* destChannels, int numDestChannels, int offset, int numSamples)
    {
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            float* samples = reinterpret_cast<float*>(destChannels[c]) + offset;
            for (int i = 0; i < numSamples; ++i)
                if (!std::isfinite(samples[i]))
                {
                    samples[i] = 0.0f;
                    ++nonFinite;
                }
        }
    }

    std::unique_ptr<juce::AudioFormatReader> inner;
    // Holds a raw pointer to an object that inner owns, so the callback must not be used beyond
    // this reader's lifetime.
    std::function<juce::int64()> readableEnd;
    juce::int64 nonFinite = 0;
};

// Leaves reader null, which is how callers recognise a refusal.
CheckedAudioReader refused(AudioFileVerdict verdict, const juce::String& reason)
{
    CheckedAudioReader result;
    result.verdict = verdict;
    result.reason = reason;
    return result;
}

juce::String containerName(AudioContainer container)
{
    switch (container)
    {
    case AudioContainer::wav:
        return "WAV";
    case AudioContainer::aiff:
        return "AIFF";
    case AudioContainer::compressed:
        return "MP3 or WMA";
    case AudioContainer::unknown:
        break;
    }
    return "unknown";
}

// True when the bundled reader took the header as it was written.
bool matches(const juce::AudioFormatReader& reader, const AudioStreamLayout& layout)
{
    // The channel count and bit depth have to agree because readChecked converts bytes to frames
    // with the layout's frame size, not the reader's.
    return reader.numChannels == (unsigned)layout.numChannels &&
           reader.bitsPerSample == (unsigned)layout.bitsPerSample &&
           reader.usesFloatingPointData == layout.isFloat &&
           reader.sampleRate == (double)layout.sampleRate;
}

// Expects a layout that makeReader has already accepted for this container. On success the reader
// owns the spliced stream and, through it, the source, whatever ownsStream says; the flag matters
// only when the reader is refused.
CheckedAudioReader readChecked(juce::InputStream* stream, bool ownsStream, AudioContainer expected,
                               const AudioHeaderCheck& check)
{
    const AudioStreamLayout& layout = check.layout;
    // Sized by the frames present, not those stated, so a truncated file is never read past its
    // data. At 4 bytes per frame, 1000 present frames give 4000 data bytes.
    auto* spliced = new SplicedInputStream(makeCanonicalHeader(layout), stream, layout.dataOffset,
                                           layout.presentFrames * layout.bytesPerFrame());
    std::unique_ptr<juce::AudioFormat> format;
    if (expected == AudioContainer::wav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();
    // Passing false keeps the spliced stream alive when parsing fails, so it can still be told to
    // let go of the source before it is deleted.
    std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(spliced, false));
    if (reader == nullptr || !matches(*reader, layout))
    {
        if (reader != nullptr)
            reader->input = nullptr; // still ours to delete below
        if (!ownsStream)
            spliced->releaseSource();
        delete spliced;
        return refused(AudioFileVerdict::corruptHeader,
                       "Corrupt header: the " + containerName(expected) +
                           " reader did not accept the checked header.");
    }
    // Has to be set before CheckedReader is built, as its constructor copies the length.
    reader->lengthInSamples = layout.presentFrames;

    // The callback turns the byte position where data ended into whole frames. With a 44-byte
    // header and 4-byte frames, an end at 4047 gives 4003 / 4 = 1000, dropping the partial frame.
    // The captured stream stays valid because the reader moved into CheckedReader owns it.
    const auto headerSize = spliced->getHeaderSize();
    const auto frameBytes = (int64_t)layout.bytesPerFrame();
    CheckedAudioReader result;
    result.reader = std::make_unique<CheckedReader>(
        std::move(reader), [spliced, headerSize, frameBytes]
        { return (spliced->getDataEnd() - headerSize) / frameBytes; });
    result.verdict = check.verdict;
    result.reason = check.reason;
    result.statedFrames = layout.statedFrames;
    return result;
}

CheckedAudioReader readCompressed(juce::InputStream* stream, bool ownsStream)
{
    // Without its decoder no MP3 or WMA can be read, whatever the file holds.
    if (ffmpeg::library() == nullptr)
    {
        if (ownsStream)
            delete stream;
        return refused(AudioFileVerdict::libraryFailed,
                       "The MP3 and WMA decoder (FFmpeg) could not be loaded: " +
                           juce::String(ffmpeg::libraryFailure()) + ".");
    }
    FfmpegAudioFormat ffmpeg;
    // On failure this call deletes the stream itself if ownsStream is set; on success the reader
    // holds it. Nothing below may delete it directly.
    std::unique_ptr<juce::AudioFormatReader> reader(ffmpeg.createReaderFor(stream, ownsStream));
    if (reader == nullptr)
        return refused(AudioFileVerdict::unsupportedFormat,
                       "Unsupported format: no MP3 or WMA audio could be decoded from the file.");
    const AudioHeaderCheck shape = checkDecodedShape(reader->sampleRate, (int)reader->numChannels);
    if (!isReadable(shape.verdict) || reader->lengthInSamples < 0)
    {
        // The reader is destroyed on return and would take the stream with it, so a stream that
        // belongs to the caller is detached first.
        if (!ownsStream)
            reader->input = nullptr;
        return refused(shape.verdict, shape.reason);
    }
    // Fetched before the reader is wrapped, because getFfmpegDecoder does not look inside a
    // CheckedReader. The pointer survives the move below, which transfers ownership without moving
    // the object.
    const FfmpegStreamDecoder* decoder = getFfmpegDecoder(*reader);
    CheckedAudioReader result;
    result.reason = decoder->getTruncationReason();
    // A truncated file still gets its reader; the reason alone decides between the two verdicts.
    result.verdict =
        result.reason.isEmpty() ? AudioFileVerdict::readable : AudioFileVerdict::truncated;
    result.reader = std::make_unique<CheckedReader>(std::move(reader), [decoder]
                                                    { return decoder->getReadableLength(); });
    return result;
}

// Only the last extension counts, in either case: "take.mp3.WAV" is treated as WAV.
AudioContainer containerForExtension(const juce::String& path)
{
    const juce::String extension =
        juce::File::createFileWithoutCheckingPath(path).getFileExtension().toLowerCase();
    if (extension == ".wav")
        return AudioContainer::wav;
    if (extension == ".aiff" || extension == ".aif")
        return AudioContainer::aiff;
    if (extension == ".mp3" || extension == ".wma")
        return AudioContainer::compressed;
    return AudioContainer::unknown;
}

// Ownership of the stream is settled on every path: a refusal goes through drop, while readChecked
// and readCompressed deal with the stream themselves.
CheckedAudioReader makeReader(juce::InputStream* stream, bool ownsStream, AudioContainer expected)
{
    // Every refusal below hands the stream back or deletes it, as asked.
    const auto drop = [stream, ownsStream](CheckedAudioReader result)
    {
        if (ownsStream)
            delete stream;
        return result;
    };
    if (stream == nullptr)
        return refused(AudioFileVerdict::notFound, "The file cannot be opened.");
    if (stream->getTotalLength() < 0)
        return drop(refused(AudioFileVerdict::notRegularFile,
                            "The file's length cannot be known, so it is not read."));

    const AudioHeaderCheck check = inspectAudioHeader(*stream);
    const AudioContainer found = check.layout.container;
    const bool foundParsed = found == AudioContainer::wav || found == AudioContainer::aiff;
    // Tested before the header's verdict, so a misnamed file is reported as such even if its
    // header is also damaged. WAV data named .mp3 stops here, with compressed expected and wav
    // found.
    if (foundParsed && found != expected)
        return drop(refused(AudioFileVerdict::unsupportedFormat,
                            "Unsupported format: the file is named as " + containerName(expected) +
                                " but holds " + containerName(found) + " data."));
    // The header verdict is not consulted for compressed data; FFmpeg's attempt to open it
    // decides.
    if (found == AudioContainer::compressed)
    {
        if (expected == AudioContainer::compressed)
            return readCompressed(stream, ownsStream);
        return drop(refused(AudioFileVerdict::unsupportedFormat,
                            juce::String("Unsupported format: the file is not ") +
                                (expected == AudioContainer::aiff ? "an " : "a ") +
                                containerName(expected) + " file."));
    }
    if (!isReadable(check.verdict))
        return drop(refused(check.verdict, check.reason));
    return readChecked(stream, ownsStream, expected, check);
}
} // namespace

CheckedAudioReader openCheckedAudioFile(const juce::File& file)
{
    // Opened before the extension is looked at, so a path that cannot be opened reports that
    // reason whatever its name.
    OpenedFile opened = openRegularFile(file);
    if (opened.stream == nullptr)
        return refused(opened.verdict, opened.reason);
    const AudioContainer expected = containerForExtension(file.getFullPathName());
    if (expected == AudioContainer::unknown)
        return refused(AudioFileVerdict::unsupportedFormat,
                       "Unsupported format: files named " +
                           (file.getFileExtension().isEmpty() ? juce::String("without an extension")
                                                              : file.getFileExtension()) +
                           " are not read (.wav, .aiff, .aif, .mp3 and .wma are).");
    return createCheckedReader(std::move(opened.stream), expected);
}

CheckedAudioReader createCheckedReader(std::unique_ptr<juce::InputStream> stream,
                                       AudioContainer expected)
{
    // Ownership is released together with the flag true, so makeReader or the reader it returns
    // deletes the stream. A null pointer ends as notFound.
    return makeReader(stream.release(), true, expected);
}

// Names come from the underlying formats. The choice uses the parameter because the base class is
// initialised before container; any value other than wav or aiff takes the MP3 and WMA branch.
CheckedAudioFormat::CheckedAudioFormat(AudioContainer containerToRead)
    : juce::AudioFormat(
          containerToRead == AudioContainer::wav    ? juce::WavAudioFormat().getFormatName()
          : containerToRead == AudioContainer::aiff ? juce::AiffAudioFormat().getFormatName()
                                                    : FfmpegAudioFormat().getFormatName(),
          containerToRead == AudioContainer::wav    ? juce::StringArray(".wav")
          : containerToRead == AudioContainer::aiff ? juce::StringArray(".aiff", ".aif")
                                                    : juce::StringArray(".mp3", ".wma")),
      container(containerToRead)
{
}

juce::AudioFormatReader* CheckedAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    // JUCE's interface returns only a pointer, so the verdict and reason are lost here;
    // openCheckedAudioFile keeps them.
    return makeReader(sourceStream, deleteStreamIfOpeningFails, container).reader.release();
}

ReadHealth getReadHealth(const juce::AudioFormatReader& reader)
{
    // Recognises only the outer CheckedReader; the decoders it wraps do not keep these figures in
    // this form.
    if (const auto* checked = dynamic_cast<const CheckedReader*>(&reader))
        return checked->getHealth();
    return {reader.lengthInSamples, 0};
}
