/*
 * Puts an FfmpegStreamDecoder behind JUCE's reader interface. createReaderFor lets the decoder try
 * the stream first, and only a successful open yields a reader, which then owns both. Reads pass
 * straight through to the decoder, and getFfmpegDecoder exposes it for findings that JUCE's
 * interface has no field for.
 */
#include "FfmpegAudioFormat.h"

#include "FfmpegStreamDecoder.h"

namespace
{

const char* const ffmpegFormatName = "MP3/WMA file";

class FfmpegAudioFormatReader : public juce::AudioFormatReader
{
public:
    FfmpegAudioFormatReader(juce::InputStream* stream, std::unique_ptr<FfmpegStreamDecoder> d)
        : juce::AudioFormatReader(stream, ffmpegFormatName), decoder(std::move(d))
    {
        // The decoder is already open, so its rate, length and channel count can be copied once.
        sampleRate = decoder->getSampleRate();
        lengthInSamples = decoder->getLengthInSamples();
        numChannels = (unsigned int)decoder->getNumChannels();
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        // With usesFloatingPointData set the destination holds floats.
        return decoder->read(reinterpret_cast<float* const*>(destChannels), numDestChannels,
                             startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

    const FfmpegStreamDecoder& getDecoder() const noexcept { return *decoder; }

private:
    // Members are destroyed before the base class deletes the stream, so the decoder never
    // outlives its input.
    std::unique_ptr<FfmpegStreamDecoder> decoder;
};

} // namespace

FfmpegAudioFormat::FfmpegAudioFormat() : juce::AudioFormat(ffmpegFormatName, {".mp3", ".wma"}) {}

FfmpegAudioFormat::~FfmpegAudioFormat() = default;

juce::Array<int> FfmpegAudioFormat::getPossibleSampleRates()
{
    return {};
}

juce::Array<int> FfmpegAudioFormat::getPossibleBitDepths()
{
    return {};
}

bool FfmpegAudioFormat::canDoStereo()
{
    return true;
}

bool FfmpegAudioFormat::canDoMono()
{
    return true;
}

bool FfmpegAudioFormat::isCompressed()
{
    return true;
}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                            bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    // The reader takes the stream over only on success. After a failed open it stays with the
    // caller unless the flag asks for deletion.
    if (auto decoder = FfmpegStreamDecoder::open(*sourceStream))
        return new FfmpegAudioFormatReader(sourceStream, std::move(decoder));
    if (deleteStreamIfOpeningFails)
        delete sourceStream;
    return nullptr;
}

const FfmpegStreamDecoder* getFfmpegDecoder(const juce::AudioFormatReader& reader)
{
    // A reader that merely wraps one of these does not match, so ask before wrapping.
    const auto* ours = dynamic_cast<const FfmpegAudioFormatReader*>(&reader);
    return ours != nullptr ? &ours->getDecoder() : nullptr;
}

juce::AudioFormatWriter* FfmpegAudioFormat::createWriterFor(juce::OutputStream*, double,
                                                            unsigned int, int,
                                                            const juce::StringPairArray&, int)
{
    return nullptr;
}
