#pragma once

#include "AnalysisDriver.h"
#include "AnalysisState.h"
#include "TimeJumpableAudioSource.h"
#include "WatchedAudioCallback.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <memory>
#include <vector>

/* Everything that makes sound, and everything an analysis leaves behind.

   The engine opens the default output device (two channels, no inputs), plays
   one loaded file through a transport behind a TimeJumpableAudioSource, and
   keeps the AnalysisState of the last analysis. Loading a file analyses it
   first behind the modal "Analyse" window; a cancelled or failed analysis
   still loads the file for playback, with empty analysis lists.

   Moves: "Jump" schedules a jump at the next jump time to its most similar
   beat, a click on the waveform one at the next beat to that beat's best match
   in the clicked section; the audio thread performs it at its exact sample. The cue
   moves step to section starts at once. Stopping, loading and every cue move
   drop a scheduled jump, so it can never land later or in another file.

   Precision: when the device runs at the file's rate (the common case), the
   file plays without resampling and a jump is exact to the sample: the audio
   goes on from the target at exactly the sample where the replaced one was
   due. At any other rate the transport resamples, and a jump splices early
   by its resampler's look-ahead: three to four samples of the file's rate
   (under 0.1 ms for a file at 44.1 kHz). The file is attached again, keeping
   its place, whenever a device opens.

   Without an audio device (no sound card, no sound server) files load and
   are analysed, but nothing plays and no jump is scheduled; the engine says
   why in getAudioDeviceProblem(). Play tries to open the default device again,
   so playback comes back with the device. A device that stops calling during
   playback (a sound server that went away) is noticed after three seconds,
   beyond the longest wait of ALSA's thread: playback stops where it was, the
   device is closed and the problem said. An idle device is not judged by its
   silence (one may wait for seconds on a sound server that is starting); a
   device that stopped meanwhile is found once Play is pressed. A device the
   system no longer lists is dropped at once.
   Listeners hear of each change of the device as of a change of the play state.

   Everything here runs on the message thread. Listeners hear of starts and
   stops, and every 20 ms while playing of the position.

   @code
   AudioEngine engine;
   engine.addListener (this);
   engine.loadAndAnalyseFile (file);
   engine.togglePlayback();
   @endcode
*/
class AudioEngine : public juce::ChangeListener, private juce::Timer
{
public:
    /* Told about the play state and, while playing, the position; the receiver
       asks the engine for the details. */
    class Listener
    {
    public:
        /** Playback started or stopped. */
        virtual void playStateChanged() = 0;
        /** Every 20 ms while playing. */
        virtual void positionChanged() = 0;

    protected:
        ~Listener() = default;
    };

    /** Opens the default output device of the platform, or, when deviceType is
        given, the default device of that type only (for tests). */
    explicit AudioEngine(std::unique_ptr<juce::AudioIODeviceType> deviceType = nullptr);
    ~AudioEngine() override;

    /** Stops, analyses the file behind the modal window and loads it, stopped at 0 s. */
    void loadAndAnalyseFile(const juce::File& file);

    /** Stops and rewinds when playing; otherwise starts, from 0 s after the end. */
    void togglePlayback();
    /** Starts playing (from 0 s when the file has played to its end). */
    void startPlayback();
    /** Stops and rewinds to 0 s. */
    void stopPlayback();

    /** The play position in seconds; 0 without a running device. */
    double getPositionSeconds() const;
    /** Moves the play position (and drops a scheduled jump). */
    void setPositionSeconds(double seconds);

    /** True while the transport plays. */
    bool isPlaying() const;
    /** True while a scheduled jump waits for its sample. */
    bool isJumpPending() const;
    /** True when an audio device is open. */
    bool hasAudioDevice() const;
    /** Why nothing can be played, in a sentence for the user (with what to do,
        which depends on whether a file is loaded); empty while a device is open. */
    juce::String getAudioDeviceProblem() const;
    /** The device manager, for tests that stand in for a sound card. */
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    /** True once a file has been loaded for playback. */
    bool hasFile() const { return readerSource != nullptr; }

    /** The section cues of the last analysis (a copy). */
    std::vector<KestomarResultEntry> getCuePoints() const;
    /** Length, rate and channel count of the last file analysed. */
    AudioFileInfo getAudioFileInfo() const;
    /** The jump times taken after the last load (a copy). */
    std::vector<float> getJumpTimes() const { return jumpTimes; }
    /** The jump targets taken after the last load (a copy). */
    std::vector<int> getJumpTargets() const { return jumpTargets; }
    /** The beat most like the one after t0, within the section holding t1. */
    float getBestMatchTime(float t0, float t1) const;
    /** The state of the last analysis. */
    const AnalysisState& getAnalysisState() const { return *analysis; }
    /** How the last analysis ended. */
    AnalysisOutcome getLastOutcome() const noexcept { return lastOutcome; }
    /** Why the last analysis ended as it did; empty after a complete one. */
    juce::String getLastOutcomeReason() const { return analysis->getOutcomeReason(); }
    /** The formats the engine reads, for the waveform display. */
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    /** Schedules a jump from one time to another; ignored while one is pending. */
    void scheduleJump(double fromSeconds, float toSeconds);
    /** "Jump": to the partner of the next jump time, or back to 0 s when none lies ahead. */
    void jumpToNextPartner();
    /** A click on the waveform: at the next beat, to its best match within the clicked section. */
    void jumpToMatch(double clickedSeconds);
    /** "cueBack": to the current section's start, or the one before within 0.4 s of it. */
    void cueBack();
    /** "cueFwd": to the next section's start, or 0 s after the last. */
    void cueForward();

    /** Registers a listener (not owned); a listener already registered is not added twice. */
    void addListener(Listener* listener);
    /** Unregisters a listener. */
    void removeListener(Listener* listener);

    /** Passes the transport's start and stop, and a device that went away, on to the listeners. */
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

private:
    void timerCallback() override;
    bool openAudioDevice();
    void watchAudioDevice();
    void audioDeviceLost();
    /** Gives the transport the loaded file (or none), at 0 s and stopped;
        resampled only when the open device runs at another rate. */
    void attachFileToTransport();
    /** The same, stopped but keeping the play position. */
    void reattachFileToTransport();
    bool hasAnalysedBeats() const { return !analysis->getBeatTimes().empty(); }
    template <typename Call>
    void tellListeners(Call call);

    juce::AudioFormatManager formatManager;
    juce::AudioTransportSource transport;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer player;
    TimeJumpableAudioSource jumpSource;
    std::vector<float> jumpTimes;
    std::vector<int> jumpTargets;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    AnalysisStatePtr analysis;
    AnalysisOutcome lastOutcome = AnalysisOutcome::notFound;
    // A plain list rather than juce::ListenerList, whose iterator GCC 12 takes
    // for a dangling pointer; callbacks run over a copy, so a listener may
    // remove itself.
    std::vector<Listener*> listeners;

    // The device calls the player through this, so a device that stops calling is seen.
    WatchedAudioCallback deviceWatch{player};
    // The cause, and what to do about it with and without a file loaded.
    juce::String deviceProblem;
    struct
    {
        juce::String withFile, withoutFile;
    } deviceProblemAdvice;
    uint64_t blocksSeen = 0;
    juce::uint32 lastBlockSeenMs = 0;
};
