#pragma once

#include "Pendrel/PendrelBeat.h"

#include <vector>

namespace orvale
{

/** The beat and downbeat tracker, used through plain functions on a handle that the
    caller holds.

    Feed a whole recording block by block, flush it (the network is bidirectional
    and needs the whole signal), analyse, and fetch the beats. No exception leaves
    these functions: every one but destroyPendrel returns a PendrelStatus. An
    instance is used by one thread at a time.

    @code
    PendrelHandle tracker = nullptr;
    createPendrel (&tracker, 44100.0f, 2, 1024, 60.0f, 240.0f, {});
    processPendrel (&tracker, channels, 1024);          // as often as needed
    flushPendrel (&tracker, true);
    analysePendrel (&tracker);
    std::vector<PendrelBeat> beats;
    getPendrelBeats (&tracker, &beats);
    destroyPendrel (&tracker);                          // tracker is null again
    @endcode
*/
class PendrelImpl;

/** The caller-held handle: null, or an instance made by createPendrel. */
using PendrelHandle = PendrelImpl*;

/** Results of the tracker's functions; 0 is success. Codes 9, 10, 11 and 14 are not used. */
enum class PendrelStatus : int
{
    ok = 0,
    outOfMemory = 1,         ///< an allocation failed (any step)
    invalidArgument = 2,     ///< a rate, count, block, pointer or output that cannot be used
    noInstance = 3,          ///< the handle is empty
    nothingProcessed = 4,    ///< flush with no block since creation or the last reset
    alreadyFinished = 5,     ///< process or flush after the final flush (until a reset)
    noNetworkOutput = 6,     ///< analyse before any flush
    notAnalysed = 7,         ///< beats asked for before an analysis
    noBeats = 8,             ///< the analysis found no beat, or heard no music
    invalidTempoRange = 12,  ///< tempo bounds outside 50 ... 250 BPM, NaN, or under 1.5 BPM apart
    invalidBeatsPerBar = 13, ///< a bar length outside 1 ... 10, or one given twice
    unexpectedException = 15 ///< any other failure
};

/** The bar lengths used when createPendrel gets none: {3, 4}. */
extern const std::vector<int> defaultBeatsPerBar;

/** Makes a tracker for audio of sampleRate Hz (at least 11,025) with numChannels
    channels in blocks of at most maxBlockSize samples, finding tempi from minBpm to
    maxBpm and bars of the given lengths (empty: defaultBeatsPerBar). Replaces an
    instance the handle holds; a refused call (2, 12, 13) leaves it untouched, a failed
    construction (1, 15) leaves the handle empty. */
PendrelStatus createPendrel(PendrelHandle* handle, float sampleRate, int numChannels,
                            int maxBlockSize, float minBpm, float maxBpm,
                            std::vector<int> beatsPerBar);

/** Feeds one block: numChannels pointers to numSamples samples each. */
PendrelStatus processPendrel(PendrelHandle* handle, const float* const* channels, int numSamples);

/** Runs the network over everything fed since the last reset. A final flush ends the
    signal; after a non-final one more blocks may follow. */
PendrelStatus flushPendrel(PendrelHandle* handle, bool isFinal);

/** Decodes the output of the last flush into beats. Where the network hears no music
    (silence, a constant signal, noise) there is nothing to decode and no beat; the
    same holds for stretches of more than four seconds without music inside a file,
    such as silence before, after or between the music. */
PendrelStatus analysePendrel(PendrelHandle* handle);

/** Replaces the content of *beats with the beats of the last analysis; with none,
    empties it and returns noBeats. */
PendrelStatus getPendrelBeats(PendrelHandle* handle, std::vector<PendrelBeat>* beats);

/** Starts a new signal on the same instance; the output of the last flush stays
    available to analysePendrel. */
PendrelStatus resetPendrel(PendrelHandle* handle);

/** Destroys the instance, if any, and empties the handle. */
void destroyPendrel(PendrelHandle* handle);

/** The status in a few words for messages, such as "invalid argument" for
    PendrelStatus::invalidArgument; "unknown status" for a code outside the list. */
const char* getPendrelStatusName(PendrelStatus status) noexcept;

} // namespace orvale
