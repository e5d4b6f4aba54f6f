#pragma once

#include "AudioHeaderCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/* The only way the application makes an audio reader: every header checked
   (AudioHeaderCheck) before the bundled reader sees the file, and the reader
   then given a header of our own in front of the checked samples, with its
   length clamped to the data present. MP3 and WMA go to FFmpeg, whose
   reported rate and channel count pass the same limits.

   A file is read as the format its extension names: a WAV named .mp3 is
   refused with a reason that says so, as the application's file list
   promises by extension.

   The readers it hands out keep two promises while they read (ReadHealth): a
   float sample that is not a finite number reads as 0, so that one damaged
   value cannot poison every sum and spectrum after it, and a read that comes
   up short because the file shrank since it was opened reads as silence,
   returns false and lowers the readable length to where the data ended.

   @code
   CheckedAudioReader opened = openCheckedAudioFile (file);
   if (opened.reader == nullptr)
       show (opened.reason);
   @endcode
*/

/** A reader, or the reason there is none. */
struct CheckedAudioReader
{
    std::unique_ptr<juce::AudioFormatReader> reader; ///< null unless the verdict is readable
    AudioFileVerdict verdict = AudioFileVerdict::unsupportedFormat;
    juce::String reason;      ///< empty when readable; says why otherwise (also when truncated)
    int64_t statedFrames = 0; ///< the length the header announced, for a truncated file
};

/** What a reader made here has found out while reading. */
struct ReadHealth
{
    /** Samples per channel the file really holds: the reader's length, until a
        read came up short because the file shrank under it; from then on
        where its data ended. */
    juce::int64 readableLength = 0;
    /** Samples, over all channels and every read so far, that were not finite
        numbers (NaN, infinities) and were read as 0. */
    juce::int64 nonFiniteSamples = 0;
};

/** The reader's health; for a reader not made here, its length and no non-finite samples. */
ReadHealth getReadHealth(const juce::AudioFormatReader& reader);

/** Checks the path (without blocking), then the headers, then makes the reader. */
CheckedAudioReader openCheckedAudioFile(const juce::File& file);

/** The same for a stream already open, read as `expected`; the stream is owned
    by the reader, or deleted when none is made. */
CheckedAudioReader createCheckedReader(std::unique_ptr<juce::InputStream> stream,
                                       AudioContainer expected);

/* One of the application's formats (WAV, AIFF or MP3/WMA) in a juce::AudioFormatManager,
   so the playback and the waveform display read through the same checks. */
class CheckedAudioFormat : public juce::AudioFormat
{
public:
    /** The format for files with the container's extensions. */
    explicit CheckedAudioFormat(AudioContainer container);

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return container == AudioContainer::compressed; }

    /** A reader when the stream passes every check; nullptr otherwise. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;

    /** Always nullptr: the application writes no files. */
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    AudioContainer container;
};
