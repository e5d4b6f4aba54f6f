#include "TimeJumpableAudioSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TimeJumpableAudioSource::prepareToPlay(int samplesPerBlockExpected, double newSampleRate)
{
    blockSize.store(samplesPerBlockExpected);
    sampleRate.store(newSampleRate);
    if (auto* current = source.load())
        current->prepareToPlay(samplesPerBlockExpected, newSampleRate);
}

void TimeJumpableAudioSource::releaseResources()
{
    if (auto* current = source.load())
        current->releaseResources();
}

void TimeJumpableAudioSource::setSource(juce::PositionableAudioSource* newSource)
{
    // Preparing with a rate of 0 would give the transport's resampler an
    // infinite ratio; the player prepares this source, and with it the new
    // one, as soon as a device runs.
    const double rate = sampleRate.load();
    if (newSource != nullptr && rate > 0.0)
        newSource->prepareToPlay(blockSize.load(), rate);

    const juce::ScopedLock lock(blockLock);
    source.store(newSource);
}

bool TimeJumpableAudioSource::scheduleJump(double fromSeconds, double toSeconds)
{
    // No block may move the read position between measuring the countdown and
    // raising the flag, or the jump would land a block late.
    const juce::ScopedLock lock(blockLock);
    auto* current = source.load();
    const double rate = sampleRate.load();
    if (pending.load() || current == nullptr || !(rate > 0.0) || !std::isfinite(fromSeconds) ||
        !std::isfinite(toSeconds))
        return false;

    // Far outside any file, the products below would not fit a sample count.
    constexpr double limit = double(std::numeric_limits<int64_t>::max() / 4);
    const double from = std::min(std::max(fromSeconds * rate, 0.0), limit);
    const double to = std::min(std::max(toSeconds * rate, 0.0), limit);

    // The audio thread reads pending first, so both values must be in place
    // before it turns true.
    targetSample.exchange(int64_t(to));
    countdown.exchange(int64_t(from) - current->getNextReadPosition());
    pending.exchange(true);
    return true;
}

void TimeJumpableAudioSource::cancelJump()
{
    // Waiting for the block in progress means the audio thread is not between
    // reading the jump and performing it while the flag drops.
    const juce::ScopedLock lock(blockLock);
    pending.exchange(false);
}

void TimeJumpableAudioSource::fill(juce::PositionableAudioSource& from,
                                   const juce::AudioSourceChannelInfo& info, int offset,
                                   int numSamples)
{
    from.getNextAudioBlock(
        juce::AudioSourceChannelInfo(info.buffer, info.startSample + offset, numSamples));
}

void TimeJumpableAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock lock(blockLock);
    auto* current = source.load();
    if (current == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const int n = info.numSamples;
    if (!pending.load())
    {
        current->getNextAudioBlock(info);
        return;
    }

    const int64_t target = targetSample.load();
    const int64_t c = countdown.load();
    if (c >= n)
    {
        current->getNextAudioBlock(info);
        countdown.exchange(c - n);
        return;
    }

    if (c <= 0)
    {
        // Already due (or overdue): the whole block comes from the target,
        // shifted by the overshoot.
        current->setNextReadPosition(target - c);
        current->getNextAudioBlock(info);
    }
    else
    {
        // The splice inside the block: the first c samples from the old place,
        // the rest straight from the target. Two reads into the block itself
        // need no temporary buffer.
        fill(*current, info, 0, int(c));
        current->setNextReadPosition(target);
        fill(*current, info, int(c), n - int(c));
    }
    pending.exchange(false);
}
