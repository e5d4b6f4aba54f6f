#include "PacedNullAudioDevice.h"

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
    callback->audioDeviceAboutToStart(this);
    startThread(Priority::high);
}

void PacedNullAudioDevice::stop()
{
    if (callback == nullptr)
        return;
    stopThread(-1);
    auto* stopped = callback;
    callback = nullptr;
    stopped->audioDeviceStopped();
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
            wait(10);
            continue;
        }
        buffer.clear();
        callback->audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, blockSize, {});
        blocksRendered.fetch_add(1);

        // Deadlines run on from the previous one, so a late wake-up is made
        // up by the next block rather than slowing the clock down.
        due += period;
        std::this_thread::sleep_until(due);
    }
}
