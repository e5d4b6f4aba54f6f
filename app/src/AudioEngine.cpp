#include "AudioEngine.h"

#include "AppAudioFormats.h"
#include "CheckedAudioFormat.h"
#include "PlaybackMoves.h"
#include "ProcessFileWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int positionIntervalMs = 20;

// A playing device that has asked for no block this long has stopped. Sound
// cards ask every few tens of milliseconds, but ALSA's thread waits up to 2 s
// for room in the device's buffer before it asks again (so it does, for
// seconds, while a sound server is starting); the limit lies well beyond
// that wait.
constexpr juce::uint32 deviceSilenceLimitMs = 3000;

const juce::String deviceLostText = "The sound output device stopped";
const juce::String playbackStoppedText = ", so playback stopped";
const juce::String deviceLostAdvice = ". Press Play to try again.";
const juce::String deviceLostAdviceWithoutFile = ". Load a file and press Play to try again.";
const juce::String noDeviceText = "No sound output device could be opened";
const juce::String noDeviceAdvice =
    ", so nothing can be played; press Play to try again once one is there.";
const juce::String noDeviceAdviceWithoutFile =
    ", so nothing can be played; once one is there, load a file and press Play.";
} // namespace

AudioEngine::AudioEngine(std::unique_ptr<juce::AudioIODeviceType> deviceType)
    : analysis(createAnalysisState())
{
    transport.addChangeListener(this);

    // A type added before initialisation is the only one the manager knows:
    // it then never creates the platform's own.
    if (deviceType != nullptr)
        deviceManager.addAudioDeviceType(std::move(deviceType));

    deviceManager.addAudioCallback(&deviceWatch);
    deviceManager.addChangeListener(this);
    openAudioDevice();

    registerAppAudioFormats(formatManager);
    startTimer(positionIntervalMs);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    transport.stop();
    deviceManager.closeAudioDevice();
    transport.setSource(nullptr);
    player.setSource(nullptr);
    jumpSource.setSource(nullptr);
    deviceManager.removeAudioCallback(&deviceWatch);
    deviceManager.removeChangeListener(this);
    transport.removeChangeListener(this);
}

bool AudioEngine::hasAudioDevice() const
{
    return deviceManager.getCurrentAudioDevice() != nullptr;
}

bool AudioEngine::openAudioDevice()
{
    // ALSA without a sound card reports no error at all yet opens nothing, so
    // the device itself is what tells.
    const juce::String error = deviceManager.initialiseWithDefaultDevices(0, 2);
    blocksSeen = deviceWatch.getBlockCount();
    lastBlockSeenMs = juce::Time::getMillisecondCounter();
    if (hasAudioDevice())
    {
        deviceProblem.clear();
        // The new device may run at another rate than the one the file was
        // attached for.
        jumpSource.cancelJump();
        if (hasFile())
            reattachFileToTransport();
        return true;
    }
    deviceProblem = noDeviceText + (error.isNotEmpty() ? " (" + error + ")" : "");
    deviceProblemAdvice = {noDeviceAdvice, noDeviceAdviceWithoutFile};
    return false;
}

juce::String AudioEngine::getAudioDeviceProblem() const
{
    // "Play" is disabled until a file is loaded, so the advice depends on one.
    if (deviceProblem.isEmpty())
        return {};
    return deviceProblem +
           (hasFile() ? deviceProblemAdvice.withFile : deviceProblemAdvice.withoutFile);
}

void AudioEngine::watchAudioDevice()
{
    if (!hasAudioDevice())
        return;
    const uint64_t blocks = deviceWatch.getBlockCount();
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // A device is judged only while it plays: a stall then freezes what the
    // user hears and sees, while an idle one may merely be waiting for a
    // sound server that is still starting. A stopped device is found once
    // Play is pressed.
    if (blocks != blocksSeen || !transport.isPlaying())
    {
        blocksSeen = blocks;
        lastBlockSeenMs = now;
        return;
    }
    if (now - lastBlockSeenMs > deviceSilenceLimitMs)
        audioDeviceLost();
}

void AudioEngine::audioDeviceLost()
{
    // A device can also go while nothing plays (the window merely open).
    deviceProblem = deviceLostText + (transport.isPlaying() ? playbackStoppedText : "");
    deviceProblemAdvice = {deviceLostAdvice, deviceLostAdviceWithoutFile};
    jumpSource.cancelJump();
    // The transport's stop() waits up to a second for a last block, which a
    // lost device never asks for. Once the device is closed no block can
    // come, and handing the transport its source again drops the play state
    // at once. The position stays, so Play goes on from there once a device
    // is back.
    deviceManager.closeAudioDevice();
    if (transport.isPlaying())
        reattachFileToTransport();
    tellListeners([](Listener& l) { l.playStateChanged(); });
}

void AudioEngine::attachFileToTransport()
{
    // A reader that appeared although the analysis found the file unreadable
    // reports its own rate; the transport must correct for the real one.
    const double fileRate = readerSource != nullptr
                                ? readerSource->getAudioFormatReader()->sampleRate
                                : analysis->getAudioFileInfo().sampleRate;
    // Told a rate to correct for, the transport resamples even at equal rates,
    // and its resampler reads ahead of the position a jump is measured from,
    // so the splice would come early. At the device's own rate the file plays
    // straight through, sample for sample.
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool atDeviceRate = device != nullptr && device->getCurrentSampleRate() == fileRate;
    transport.setSource(readerSource.get(), 0, nullptr, atDeviceRate ? 0.0 : fileRate);
}

void AudioEngine::reattachFileToTransport()
{
    // Counted in the file's own samples, the place survives a change of rate.
    const juce::int64 position = readerSource != nullptr ? readerSource->getNextReadPosition() : 0;
    attachFileToTransport();
    if (readerSource != nullptr)
        readerSource->setNextReadPosition(position);
}

void AudioEngine::loadAndAnalyseFile(const juce::File& file)
{
    // The old file stops first (so listeners hear of it) and its jump goes
    // with the rewind: a target in the old file means nothing in the new one.
    stopPlayback();

    // During the analysis the audio thread touches nothing of the engine.
    player.setSource(nullptr);
    transport.setSource(nullptr);

    {
        ProcessFileWindow window(file.getFullPathName(), *analysis);
        window.runThread();
        lastOutcome = window.getOutcome();
    }

    // Through the same checks as the analysis: a refused file gets no reader,
    // and a truncated one plays the data it holds.
    std::unique_ptr<juce::AudioFormatReader> reader = openCheckedAudioFile(file).reader;
    if (reader != nullptr)
        readerSource = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
    else
        readerSource.reset();

    jumpTimes = analysis->getJumpTimes();
    jumpTargets = analysis->getJumpTargets();

    attachFileToTransport();
    jumpSource.setSource(&transport);
    player.setSource(&jumpSource);
}

void AudioEngine::togglePlayback()
{
    if (transport.isPlaying())
        stopPlayback();
    else
        startPlayback();
}

void AudioEngine::startPlayback()
{
    // Without a file there is nothing to play; without a device nothing would
    // ever play, so the default one is tried again (it may be back).
    if (!hasFile() || transport.isPlaying())
        return;
    if (!hasAudioDevice())
    {
        const bool opened = openAudioDevice();
        tellListeners([](Listener& l) { l.playStateChanged(); });
        if (!opened)
            return;
    }
    if (transport.getNextReadPosition() > transport.getTotalLength() + 1 && !transport.isLooping())
        setPositionSeconds(0.0);
    transport.start();
}

void AudioEngine::stopPlayback()
{
    transport.stop();
    setPositionSeconds(0.0);
}

double AudioEngine::getPositionSeconds() const
{
    return transport.getCurrentPosition();
}

void AudioEngine::setPositionSeconds(double seconds)
{
    // A jump scheduled before the move would land relative to the old place.
    jumpSource.cancelJump();
    if (std::isfinite(seconds))
        transport.setPosition(std::max(0.0, seconds));
}

bool AudioEngine::isPlaying() const
{
    return transport.isPlaying();
}

bool AudioEngine::isJumpPending() const
{
    return jumpSource.isJumpPending();
}

std::vector<KestomarResultEntry> AudioEngine::getCuePoints() const
{
    return analysis->getCuePoints();
}

AudioFileInfo AudioEngine::getAudioFileInfo() const
{
    return analysis->getAudioFileInfo();
}

float AudioEngine::getBestMatchTime(float t0, float t1) const
{
    return analysis->getBestMatchTime(t0, t1);
}

void AudioEngine::scheduleJump(double fromSeconds, float toSeconds)
{
    if (!hasFile() || !hasAudioDevice())
        return;
    jumpSource.scheduleJump(fromSeconds, double(toSeconds));
}

void AudioEngine::jumpToNextPartner()
{
    if (isJumpPending())
        return;
    const auto choice = chooseNextPartnerJump(getPositionSeconds(), jumpTimes, jumpTargets,
                                              analysis->getBeatTimes());
    switch (choice.kind)
    {
    case JumpChoice::Kind::ignore:
        break;
    case JumpChoice::Kind::jump:
        scheduleJump(choice.fromSeconds, choice.toSeconds);
        break;
    case JumpChoice::Kind::toStart:
        setPositionSeconds(0.0);
        break;
    }
}

void AudioEngine::jumpToMatch(double clickedSeconds)
{
    // Before an analysis with sections there is no analyser to ask.
    if (isJumpPending() || !hasAnalysedBeats() || !std::isfinite(clickedSeconds))
        return;
    const auto choice =
        chooseClickJump(getPositionSeconds(), clickedSeconds, analysis->getTrackedBeats(),
                        [this](float t0, float t1) { return getBestMatchTime(t0, t1); });
    if (choice.kind == JumpChoice::Kind::jump)
        scheduleJump(choice.fromSeconds, choice.toSeconds);
}

void AudioEngine::cueBack()
{
    setPositionSeconds(previousCueSeconds(getPositionSeconds(), analysis->getCuePoints()));
}

void AudioEngine::cueForward()
{
    setPositionSeconds(nextCueSeconds(getPositionSeconds(), analysis->getCuePoints()));
}

void AudioEngine::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The manager closes a device that has gone from the system's list.
    if (source == &deviceManager)
    {
        if (!hasAudioDevice() && deviceProblem.isEmpty())
            audioDeviceLost();
        return;
    }
    if (source != &transport)
        return;
    // Playback that ran to the end takes its jump with it, like a stop.
    if (!transport.isPlaying())
        jumpSource.cancelJump();
    tellListeners([](Listener& l) { l.playStateChanged(); });
}

void AudioEngine::timerCallback()
{
    watchAudioDevice();
    if (transport.isPlaying())
        tellListeners([](Listener& l) { l.positionChanged(); });
}

void AudioEngine::addListener(Listener* listener)
{
    if (listener != nullptr &&
        std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void AudioEngine::removeListener(Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

template <typename Call>
void AudioEngine::tellListeners(Call call)
{
    const auto toTell = listeners;
    for (auto* listener : toTell)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            call(*listener);
}
