#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>

/* An audio output that plays into nothing, in real time: its own thread calls
   the device callback with one block of 512 samples every 512 / 44,100 s, as a
   sound card would. The playback tests hand it to AudioEngine, which then runs
   its whole signal chain on a real audio thread without a sound card. ALSA's
   null plug-in cannot serve: it takes blocks as fast as they come.

   A test can take the device away (setPresent (false): none is listed or
   made), make an open one stop calling without a word (stopCalling()), as
   ALSA's thread does when the sound server goes away, and let it go on again
   (resumeCalling()), as after a stall. It can also record what the device
   pulls (startCapture()), as a sound card would play it.

   For tests only; the program never registers it.

   @code
   AudioEngine engine (std::make_unique<PacedNullAudioDeviceType>());
   @endcode
*/
class PacedNullAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Paced null";
    static constexpr const char* deviceName = "Paced null output";

    PacedNullAudioDeviceType();

    /** Whether the device is there to be listed and opened (it is at start). For
        all types in the process; tests set it back when they are done. */
    static void setPresent(bool present) noexcept;
    static bool isPresent() noexcept;
    /** Tells the device manager that the list of devices changed, as the system
        does when a sound card goes or comes. */
    void announceDeviceListChange() { callDeviceChangeListeners(); }

    /** Nothing to scan: there is always the one device. */
    void scanForDevices() override {}
    /** The one output device; no inputs. */
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    /** 0 for outputs, -1 for inputs. */
    int getDefaultDeviceIndex(bool forInput) const override;
    /** 0 for a device of this type as output, else -1. */
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    /** True: inputs and outputs are listed apart (and there are no inputs). */
    bool hasSeparateInputsAndOutputs() const override { return true; }
    /** A new paced device when the output name is the device's or empty. */
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;
};

/** The device of PacedNullAudioDeviceType: two outputs, 44,100 Hz, blocks of 512. */
class PacedNullAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    PacedNullAudioDevice();
    ~PacedNullAudioDevice() override;

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }

    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** The number of blocks handed to the callback since the device was made. */
    int64_t getBlocksRendered() const noexcept { return blocksRendered.load(); }

    /** Stops calling the callback, without telling it and while still claiming
        to play: a sound server gone from under an open device. */
    void stopCalling() noexcept { silenced.store(true); }
    /** Calls again after stopCalling(), at the pace of a sound card from then on. */
    void resumeCalling() noexcept { silenced.store(false); }

    /** Records the next numSamples samples of both channels the device pulls
        (dropping an earlier recording); call while no recording is running. */
    void startCapture(int numSamples);
    /** True once the recording holds all the samples asked for. */
    bool isCaptureFull() const noexcept;
    /** The recording, once full. */
    const juce::AudioBuffer<float>& getCapture() const noexcept { return captured; }

private:
    void capture(int numSamples);

    void run() override;

    bool opened = false;
    juce::BigInteger outputs;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<int64_t> blocksRendered{0};
    std::atomic<bool> silenced{false};

    // Written by the audio thread up to capturedCount while it is below
    // captureLength; the test reads the buffer only once it is full.
    juce::AudioBuffer<float> captured;
    std::atomic<int> captureLength{0};
    std::atomic<int> capturedCount{0};
};
