#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>

/* Passes an audio device's calls on to another callback and counts them, so
   the message thread can tell a device that has stopped calling (a sound
   server that went away: ALSA's thread then simply ends, without a word)
   from one that plays.

   @code
   juce::AudioSourcePlayer player;
   WatchedAudioCallback watch (player);
   deviceManager.addAudioCallback (&watch);
   if (watch.getBlockCount() == countSeenBefore) ... // no block since
   @endcode
*/
class WatchedAudioCallback : public juce::AudioIODeviceCallback
{
public:
    /** Forwards to `target`, which must outlive this. */
    explicit WatchedAudioCallback(juce::AudioIODeviceCallback& target) : inner(target) {}

    void
    audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                     float* const* outputs, int numOutputs, int numSamples,
                                     const juce::AudioIODeviceCallbackContext& context) override
    {
        inner.audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples,
                                               context);
        blocks.fetch_add(1, std::memory_order_relaxed);
    }

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override
    {
        inner.audioDeviceAboutToStart(device);
    }

    void audioDeviceStopped() override { inner.audioDeviceStopped(); }

    void audioDeviceError(const juce::String& message) override { inner.audioDeviceError(message); }

    /** Blocks the device has asked for so far. */
    uint64_t getBlockCount() const noexcept { return blocks.load(std::memory_order_relaxed); }

private:
    juce::AudioIODeviceCallback& inner;
    std::atomic<uint64_t> blocks{0};
};
