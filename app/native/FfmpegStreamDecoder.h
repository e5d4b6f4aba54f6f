#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/* Decodes the audio of an MP3 or WMA file to float through FFmpeg, from any
   sample position, exact to the sample.

   Opening decodes the whole file once. That yields the exact length (neither
   container records it exactly) and an index of every packet with the first
   sample it decodes to; a later read seeks to a packet a little before the
   wanted one and decodes forward from there, discarding, so random reads give
   the same samples as one sequential read.

   Sample 0 is the first sample the encoder was given: the encoder delay and
   padding an MP3 records in its LAME tag are trimmed, and so is the decoder's
   own delay. A WMA file records no padding, so its length ends on a whole
   frame, up to two frames after the encoded audio.

   The decoder reads the stream it was opened on without owning it; one
   decoder is used by one thread at a time.
*/
class FfmpegStreamDecoder
{
public:
    /** Opens and indexes the stream; nullptr unless it holds decodable MP3 or WMA audio. */
    static std::unique_ptr<FfmpegStreamDecoder> open(juce::InputStream& input);
    ~FfmpegStreamDecoder();

    /** Samples per channel. */
    juce::int64 getLengthInSamples() const noexcept;
    /** Samples per channel that can still be read: the length, until a read
        finds the file no longer holds what opening found (it shrank or
        changed); from then on where the data ended. */
    juce::int64 getReadableLength() const noexcept;
    /** Why the file seems to end before its header says (an MP3's frame count,
        a WMA's file size), or why audio is missing inside it (MP3 frames that
        could not be decoded, a WMA shorter than its announced duration), in a
        sentence; empty when neither is so. Data after the last frame (a
        large tag, anything appended) is not audio and not counted. */
    const juce::String& getTruncationReason() const noexcept;
    double getSampleRate() const noexcept;
    int getNumChannels() const noexcept;

    /** Writes numSamples samples of each channel, starting at startSample, to the
        destination channels from destOffset on (null channels are skipped);
        positions outside the file read as silence. False when the file could
        not be decoded there, in which case those samples are silence too; a
        file that has ended early is not tried again after that point. */
    bool read(float* const* destChannels, int numDestChannels, int destOffset,
              juce::int64 startSample, int numSamples);

    struct Impl;

private:
    explicit FfmpegStreamDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
