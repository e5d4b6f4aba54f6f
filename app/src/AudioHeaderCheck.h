#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/* The look at an audio file's headers that comes before any sample is read.

   Files arrive from anywhere, and the readers behind them trust their headers:
   a zero sample size divides by zero, an oversized frame loops for ever, an
   unknown bit depth leaves the samples unwritten, and a stated length or
   chunk size is taken as it stands. So every chunk header of a WAV (RIFF or
   RF64) or AIFF/AIFC file is read here first, each field checked against the
   others and against the bytes the file really holds, and only what the
   reader then decodes correctly is accepted. A length that the file does not
   hold is clamped to the data present and the file reported as truncated.

   What passes is described by an AudioStreamLayout, from which
   makeCanonicalHeader() writes a minimal header of the same format: the
   reader is then given that header followed by the checked data, so nothing
   of the original headers except what was checked ever reaches it.

   MP3 and WMA are not parsed here (their decoder reads the whole stream and
   reports what it found); the check only tells them apart from the formats
   that are not read at all.

   @code
   juce::MemoryInputStream in (bytes, false);
   const AudioHeaderCheck check = inspectAudioHeader (in);
   if (check.verdict == AudioFileVerdict::corruptHeader)
       std::cerr << check.reason;
   @endcode
*/

/** What a look at a file found. */
enum class AudioFileVerdict
{
    readable,          ///< every field checked, the data is all there
    truncated,         ///< readable, but the file ends before the length its header states
    notFound,          ///< nothing at that path
    noPermission,      ///< the file exists but may not be read
    notRegularFile,    ///< a folder, a pipe, a device: never opened for reading
    unsupportedFormat, ///< not a format or an encoding the application reads
    corruptHeader,     ///< a header field contradicts itself or the file
    libraryFailed      ///< the decoder the format needs could not be loaded
};

/** True for the verdicts under which the file is read. */
inline bool isReadable(AudioFileVerdict verdict)
{
    return verdict == AudioFileVerdict::readable || verdict == AudioFileVerdict::truncated;
}

/** The kind of file its first bytes show. */
enum class AudioContainer
{
    unknown,   ///< empty, or a format that is not read
    wav,       ///< RIFF or RF64 WAVE
    aiff,      ///< FORM AIFF or AIFC
    compressed ///< possibly MP3 or WMA: left to the decoder
};

/** The sample data of a checked WAV or AIFF file. */
struct AudioStreamLayout
{
    AudioContainer container = AudioContainer::unknown;
    int sampleRate = 0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    bool littleEndian = true;
    int64_t dataOffset = 0;    ///< where the first sample frame starts in the file
    int64_t presentFrames = 0; ///< whole sample frames the file holds
    int64_t statedFrames = 0;  ///< sample frames the header announces

    int bytesPerFrame() const noexcept { return numChannels * (bitsPerSample / 8); }
};

/** The outcome of inspectAudioHeader(). */
struct AudioHeaderCheck
{
    AudioFileVerdict verdict = AudioFileVerdict::unsupportedFormat;
    juce::String reason; ///< empty when readable; otherwise a sentence a person understands
    AudioStreamLayout layout;
};

/** The sample rates the two analysis libraries and the playback take, in Hz. */
constexpr int lowestReadableRate = 8000;
constexpr int highestReadableRate = 384000;
/** At most this many channels are read. */
constexpr int mostReadableChannels = 64;

/** Checks every header of a WAV or AIFF stream. Any other stream gets
    `unsupportedFormat`: with the container `compressed` when it may be MP3 or WMA,
    for the caller to decide, and with `unknown` and a reason that names the format
    when it is one that is recognised but not read (FLAC, Ogg, MP4, ...) or empty.
    Reads only headers, never more than a few hundred bytes per chunk, and leaves
    the position at 0. */
AudioHeaderCheck inspectAudioHeader(juce::InputStream& input);

/** A minimal header of the layout's format (RIFF, RF64 above 4 GiB, AIFF or AIFC) that
    announces exactly presentFrames frames, to be followed by the data. */
juce::MemoryBlock makeCanonicalHeader(const AudioStreamLayout& layout);

/** The same limits for a stream whose decoder reports its shape (MP3, WMA): `readable`,
    or `unsupportedFormat` with the reason. */
AudioHeaderCheck checkDecodedShape(double sampleRate, int numChannels);
