#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class FfmpegStreamDecoder;

/* Reads MP3 and WMA files through Debian's FFmpeg libraries.

   On Windows the application reads these through the system's media codecs;
   this is the Linux stand-in. Its readers give float samples without the
   encoder's delay, at the exact length where the file records its padding
   (an MP3's LAME tag), and read from any position, exact to the sample (see
   FfmpegStreamDecoder). A file that holds no decodable MP3 or WMA audio
   gives no reader. Reading only: there is no writer.
*/
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();
    ~FfmpegAudioFormat() override;

    /** No fixed list: a file is read at its own rate. */
    juce::Array<int> getPossibleSampleRates() override;
    /** No fixed list: samples are always delivered as float. */
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** A reader for the stream, or nullptr when it holds no decodable MP3 or WMA audio. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;

    /** Always nullptr: the application writes no files. */
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo,
                                             double sampleRateToUse, unsigned int numberOfChannels,
                                             int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;
};

/** The decoder behind a reader FfmpegAudioFormat made (for what it found out
    about the file); nullptr for any other reader. */
const FfmpegStreamDecoder* getFfmpegDecoder(const juce::AudioFormatReader& reader);
