// Hands arbitrary bytes to the application's reader path, exactly as a file
// on disk would reach it: the header check, then the bundled WAV or AIFF
// reader behind our own header, or FFmpeg for MP3 and WMA, then the first
// block of samples the analysis reads. Each input is tried as each of the
// three kinds the file's extension can name.
//
// Besides the sanitizers' findings it checks the check's promises: a refusal
// always says why; an accepted WAV or AIFF never announces more sample frames
// than its bytes can hold, and its rate and channel count are within the
// limits the analysis takes.

#include "CheckedAudioFormat.h"

#include <cstdint>
#include <memory>

namespace
{
void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

constexpr int blockSize = 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (AudioContainer kind :
         {AudioContainer::wav, AudioContainer::aiff, AudioContainer::compressed})
    {
        auto stream = std::make_unique<juce::MemoryInputStream>(data, size, false);
        CheckedAudioReader opened = createCheckedReader(std::move(stream), kind);
        if (opened.reader == nullptr)
        {
            check(!isReadable(opened.verdict) && opened.reason.isNotEmpty());
            continue;
        }
        check(isReadable(opened.verdict));
        juce::AudioFormatReader& reader = *opened.reader;
        check(reader.numChannels >= 1 && reader.numChannels <= (unsigned)mostReadableChannels);
        check(reader.sampleRate >= lowestReadableRate && reader.sampleRate <= highestReadableRate);
        check(reader.lengthInSamples >= 0);
        if (kind != AudioContainer::compressed)
            check(reader.lengthInSamples * (juce::int64)reader.numChannels *
                      (juce::int64)(reader.bitsPerSample / 8) <=
                  (juce::int64)size);
        check((opened.verdict == AudioFileVerdict::truncated) == opened.reason.isNotEmpty());

        juce::AudioBuffer<float> block((int)reader.numChannels, blockSize);
        reader.read(&block, 0, blockSize, 0, true, true);
    }
    return 0;
}
