#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/* A pass-through audio source that jumps its source's read position at an
   exact output sample.

   It sits between the audio device's player and the transport. The message
   thread schedules a jump (from one time to another); the audio thread plays
   on until the jump point and continues from the target within the same
   block, so the jump falls exactly on the scheduled sample. A jump point
   already passed lands at the target plus the overshoot, keeping the music's
   place relative to the beat.

   Positions count samples at the rate given to prepareToPlay(), the rate of
   the wrapped source's output.

   Thread rules: the target and countdown are written before the pending flag,
   so the audio thread never sees a jump without its values. Scheduling,
   cancelling and swapping the source take a lock that the audio thread holds
   for each block, for the few instructions they need: a jump is measured from
   a read position no block is moving, so it lands on its sample even when
   scheduled mid-block, and once cancelJump() returns the jump can never land.

   @code
   TimeJumpableAudioSource jumps;
   jumps.setSource (&transport);
   player.setSource (&jumps);
   jumps.scheduleJump (12.0, 3.5); // at 12 s, continue from 3.5 s
   @endcode
*/
class TimeJumpableAudioSource : public juce::AudioSource
{
public:
    TimeJumpableAudioSource() = default;
    ~TimeJumpableAudioSource() override = default;

    /** Stores the block size and rate, then prepares the source, if any. */
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    /** Releases the source's resources, if any. */
    void releaseResources() override;
    /** Fills the block from the source, performing a due jump at its exact sample;
        without a source the block is cleared. Allocates nothing. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    /** Sets the source to pull from (not owned; null for none). A new source is
        prepared first, once this source has been prepared with a real rate. */
    void setSource(juce::PositionableAudioSource* newSource);

    /** Schedules a jump from fromSeconds to toSeconds; false, and nothing changes,
        while a jump is pending, before a rate is known, without a source, or for
        times that are not finite. */
    bool scheduleJump(double fromSeconds, double toSeconds);
    /** Drops a pending jump; once it returns, that jump will not be performed. */
    void cancelJump();
    /** True from a scheduled jump until it is performed or cancelled. */
    bool isJumpPending() const noexcept { return pending.load(); }

    /** The rate last given to prepareToPlay(), 0 before. */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    /** The block size last given to prepareToPlay(), 0 before. */
    int getBlockSize() const noexcept { return blockSize.load(); }

    TimeJumpableAudioSource(const TimeJumpableAudioSource&) = delete;
    TimeJumpableAudioSource& operator=(const TimeJumpableAudioSource&) = delete;

private:
    void fill(juce::PositionableAudioSource& from, const juce::AudioSourceChannelInfo& info,
              int offset, int numSamples);

    std::atomic<juce::PositionableAudioSource*> source{nullptr};
    std::atomic<double> sampleRate{0.0};
    std::atomic<int> blockSize{0};
    std::atomic<bool> pending{false};
    std::atomic<int64_t> targetSample{0};
    std::atomic<int64_t> countdown{0};

    // Held by the audio thread for a whole block; taken by the message thread
    // only to swap the source or to schedule or drop a jump.
    juce::CriticalSection blockLock;
};
