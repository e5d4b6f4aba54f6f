#include "ProcessorAdapters.h"

#include <new>

namespace orvale::dsp
{

namespace
{
// The libraries take one pointer per channel, each starting at the block's first sample.
void collectChannels(std::vector<const float*>& channels,
                     const juce::dsp::AudioBlock<const float>& block)
{
    channels.resize(block.getNumChannels());
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c] = block.getChannelPointer(c);
}
} // namespace

Kestomar::~Kestomar()
{
    release();
}

void Kestomar::prepare(const juce::dsp::ProcessSpec& spec)
{
    failed = false;
    outOfMemory = false;
    inputStatus = KestomarStatusCode::ok;
    channels.reserve(spec.numChannels);
    // The fresh instance is made before the old one goes, as the library's factory
    // never replaces an instance itself. An engine that only refused its arguments is
    // stored all the same and answers "not initialised" from then on.
    KestomarIf* fresh = nullptr;
    creationStatus = calls->createAnalyser(&fresh, (float)spec.sampleRate, (int)spec.numChannels);
    release();
    instance = fresh;
}

void Kestomar::process(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getInputBlock();
    if (instance == nullptr || creationStatus != KestomarStatusCode::ok ||
        inputStatus != KestomarStatusCode::ok || failed || block.getNumSamples() == 0)
        return;
    collectChannels(channels, block);
    try
    {
        inputStatus = calls->feedAnalyser(*instance, channels.data(), (int)block.getNumSamples());
    }
    catch (const std::bad_alloc&)
    {
        failed = true;
        outOfMemory = true;
    }
    catch (...)
    {
        failed = true;
    }
}

void Kestomar::reset() {}

void Kestomar::release() noexcept
{
    if (instance != nullptr)
        destroyKestomar(&instance);
    instance = nullptr;
}

Pendrel::~Pendrel()
{
    release();
}

void Pendrel::prepare(const juce::dsp::ProcessSpec& spec)
{
    inputStatus = PendrelStatus::ok;
    channels.reserve(spec.numChannels);
    release();
    creationStatus = calls->createTracker(&handle, (float)spec.sampleRate, (int)spec.numChannels,
                                          (int)spec.maximumBlockSize, 60.0f, 240.0f, {});
}

void Pendrel::process(const juce::dsp::ProcessContextReplacing<float>& context)
{
    // A handle left empty by a refused rate gets nothing: the file simply has no beats.
    if (handle == nullptr || inputStatus != PendrelStatus::ok)
        return;
    const auto& block = context.getInputBlock();
    collectChannels(channels, block);
    // The tracker's functions catch everything themselves.
    inputStatus = calls->feedTracker(&handle, channels.data(), (int)block.getNumSamples());
}

void Pendrel::reset()
{
    resetPendrel(&handle);
}

void Pendrel::release() noexcept
{
    destroyPendrel(&handle);
}

} // namespace orvale::dsp
