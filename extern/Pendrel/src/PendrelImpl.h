#pragma once

#include "Pendrel/Pendrel.h"
#include "PendrelTrackerCore.h"

#include <string>
#include <vector>

namespace orvale
{

/** One tracker instance behind a PendrelHandle: the tracker core and the state of
    the calling protocol (process* -> flush -> analyse -> beats, reset to start over).

    The methods check the protocol and return its refusals; the exceptions of the
    core pass through, and the plain functions of Pendrel.h turn them into status
    codes.
*/
class PendrelImpl
{
public:
    /** Expects settings that passed checkPendrelSettings. */
    PendrelImpl(float sampleRate, int numChannels, int maxBlockSize, float minBpm, float maxBpm,
                const std::vector<int>& beatsPerBar, const std::string& modelJson);

    PendrelStatus process(const float* const* channels, int numSamples);
    PendrelStatus flush(bool isFinal);
    PendrelStatus analyse();
    PendrelStatus getBeats(std::vector<PendrelBeat>* beats) const;
    PendrelStatus reset();

    const PendrelTrackerCore& getCore() const noexcept { return core; }

private:
    bool finished = false;
    float sampleRate;
    int numChannels;
    int maxBlockSize;
    PendrelTrackerCore core;
    bool analysed = false;
    std::vector<float> downbeatTimes;
    std::vector<float> beatTimes;
};

/** The refusals of createPendrel for these settings (2, 12 or 13), or ok. beatsPerBar
    is the list after an empty one was replaced by the defaults. */
PendrelStatus checkPendrelSettings(float sampleRate, int numChannels, int maxBlockSize,
                                   float minBpm, float maxBpm, const std::vector<int>& beatsPerBar);

/** createPendrel with another model description than the built-in one; lets tests
    see how a damaged description is refused. */
PendrelStatus createPendrelWithModel(PendrelHandle* handle, float sampleRate, int numChannels,
                                     int maxBlockSize, float minBpm, float maxBpm,
                                     std::vector<int> beatsPerBar, const std::string& modelJson);

} // namespace orvale
