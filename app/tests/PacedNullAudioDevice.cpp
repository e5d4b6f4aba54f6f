/*
 * Plays audio into memory at the pace of a sound card. The device type hands out a device while
 * the process-wide presence flag is set; opening it records the channels, and starting it prepares
 * the callback and then launches the thread that pulls blocks. That thread shares the capture
 * buffer with the test through two atomic counters, and stopping joins it before the callback is
 * let go.
 */
#include "PacedNullAudioDevice.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
std::atomic<bool> devicePresent{true};
} // namespace

PacedNullAudioDeviceType::PacedNullAudioDeviceType() : juce::AudioIODeviceType(typeName) {}

void PacedNullAudioDeviceType::setPresent(bool present) noexcept
{
    devicePresent.store(present);
}

bool PacedNullAudioDeviceType::isPresent() noexcept
{
    return devicePresent.load();
}

juce::StringArray PacedNullAudioDeviceType::getDeviceNames(bool wantInputNames) const
{
    if (wantInputNames || !isPresent())
        return {};
    return {deviceName};
}

int PacedNullAudioDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput || !isPresent() ? -1 : 0;
}

int PacedNullAudioDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return !asInput && dynamic_cast<PacedNullAudioDevice*>(device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* PacedNullAudioDeviceType::createDevice(const juce::String& outputDeviceName,
                                                            const juce::String& inputDeviceName)
{
    if (inputDeviceName.isNotEmpty() || !isPresent())
        return nullptr;
    if (outputDeviceName.isNotEmpty() && outputDeviceName != deviceName)
        return nullptr;
    return new PacedNullAudioDevice();
}

PacedNullAudioDevice::PacedNullAudioDevice()
    : juce::AudioIODevice(PacedNullAudioDeviceType::deviceName, PacedNullAudioDeviceType::typeName),
      juce::Thread("Paced null audio")
{
}

PacedNullAudioDevice::~PacedNullAudioDevice()
{
    close();
}

juce::String PacedNullAudioDevice::open(const juce::BigInteger&,
                                        const juce::BigInteger& outputChannels, double, int)
{
    outputs.clear();
    // Channels beyond the second are dropped: a request for channels 0 and 2 leaves only 0 active.
    for (int channel = 0; channel < 2; ++channel)
        outputs.setBit(channel, outputChannels[channel]);
    opened = true;
    return {};
}

void PacedNullAudioDevice::close()
{
    stop();
    opened = false;
}

void PacedNullAudioDevice::start(juce::AudioIODeviceCallback* newCallback)
{
    if (!opened || newCallback == nullptr || isThreadRunning())
        return;
    callback = newCallback;
    // Must come before the thread starts, so the callback is prepared when its first block
    // arrives.
    callback->audioDeviceAboutToStart(this);
    startThread(Priority::high);
}

void PacedNullAudioDevice::stop()
{
    if (callback == nullptr)
        return;
    // Waits without a time limit, because run() uses the callback pointer unguarded until it
    // exits.
    stopThread(-1);
    auto* stopped = callback;
    // Cleared before the notification, so a stop() made from within it returns at once.
    callback = nullptr;
    stopped->audioDeviceStopped();
}

void PacedNullAudioDevice::startCapture(int numSamples)
{
    // A length of 0 keeps capture() from writing while the buffer is replaced; the real length is
    // published last.
    captureLength.store(0);
    captured.setSize(2, std::max(numSamples, 0));
    captured.clear();
    capturedCount.store(0);
    captureLength.store(captured.getNumSamples());
}

bool PacedNullAudioDevice::isCaptureFull() const noexcept
{
    const int length = captureLength.load();
    return length > 0 && capturedCount.load() >= length;
}

void PacedNullAudioDevice::capture(int numSamples)
{
    const int length = captureLength.load();
    const int done = capturedCount.load();
    // Cuts the last block to fit: for 1000 samples the first block gives 512, the second 488, and
    // later ones nothing.
    const int n = std::min(numSamples, length - done);
    if (n <= 0)
        return;
    // The callback wrote through raw pointers, so the buffer may still take
    // itself for clear: copied as plain memory.
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::copy(captured.getWritePointer(channel, done),
                                          buffer.getReadPointer(channel), n);
    // Raised only after both channels are copied, so a reader that sees a full count also sees the
    // samples.
    capturedCount.store(done + n);
}

void PacedNullAudioDevice::run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(blockSize / rate));
    auto due = clock::now();
    float* const channels[] = {buffer.getWritePointer(0), buffer.getWritePointer(1)};

    while (!threadShouldExit())
    {
        if (silenced.load())
        {
            // Unlike a plain sleep, this wait ends early when the thread is told to stop.
            wait(10);
            // After a stall the card plays on at its pace, without a burst
            // of the blocks it missed.
            due = clock::now();
            continue;
        }
        buffer.clear();
        callback->audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, blockSize, {});
        blocksRendered.fetch_add(1);
        capture(blockSize);

        // Deadlines run on from the previous one, so a late wake-up is made
        // up by the next block rather than slowing the clock down.
        due += period;
        // Returns at once if the deadline has passed, so late blocks follow each other without a
        // pause until the clock is caught up.
        std::this_thread::sleep_until(due);
    }
}
