#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/Vector.h"
#include "PendrelConstraintSet.h"
#include "PendrelFrontEnd.h"
#include "PendrelHmm.h"
#include "PendrelNetwork.h"
#include "PendrelObservationModel.h"
#include "PendrelParameters.h"
#include "PendrelStateSpace.h"
#include "PendrelTransitionModel.h"

#include <memory>
#include <string>
#include <vector>

namespace orvale
{

/** Beat and downbeat times of one decode, in seconds, ascending. */
struct PendrelDecodeResult
{
    std::vector<float> downbeatTimes;
    std::vector<float> beatTimes; ///< every beat, downbeats included
};

/** Ties the tracker's stages together: the front end turns blocks into feature
    frames, the network turns all frames so far into activations when asked, and
    the decoder turns the activations into beat and downbeat times.

    The network is bidirectional, so it runs only on a flush, over every frame since
    the last reset plus the frames that the flush's zeros complete; those extra
    frames are dropped again afterwards, so that more audio can follow a non-final
    flush. The activations of the last flush are kept across a reset: a decode right
    after a reset decodes them again.

    @code
    PendrelTrackerCore core;
    core.setParameters ({ 44100.0f, 1024 }, PendrelParameters());
    core.process (block);              // as often as needed
    core.runNetwork (true);
    PendrelDecodeResult result;
    core.decode (result);
    @endcode
*/
class PendrelTrackerCore
{
public:
    /** Loads the front end's filterbanks and the built-in network model (throws their
        errors). */
    PendrelTrackerCore();

    /** The same with another model description; for tests and tools. */
    explicit PendrelTrackerCore(const std::string& modelJson);

    /** Copies the parameters, prepares the front end and builds the decoder; call once.
        On an exception the previous decoder stays. */
    void setParameters(PendrelFrontEndSpec spec, const PendrelParameters& parameters);

    /** Feeds one block to the front end. */
    void process(AudioBlockView<const float> block);

    /** Runs the network over all frames so far plus the flush's frames; the feature list
        has its old length again afterwards, whether the run succeeds or throws. On an
        exception the previous network output stays. */
    void runNetwork(bool isFinal);

    /** True once a flush has produced output (a reset keeps it). */
    bool hasNetworkOutput() const noexcept { return !networkOutput.empty(); }

    /** True when a block was processed since construction or the last reset. */
    bool isStarted() const noexcept { return started; }

    /** Decodes the last network output into beat and downbeat times. */
    void decode(PendrelDecodeResult& result);

    /** Decodes activations given by the caller (frames x 3, as the network's output)
        instead; for tools that compare decoder settings on kept network outputs. */
    void decode(VectorView<const float> activations, PendrelDecodeResult& result);

    /** Starts a new signal: features (with their memory) and front end emptied;
        parameters, network output and decoder stay. */
    void reset();

    const PendrelParameters& getParameters() const noexcept { return parameters; }
    /** Frames x 320 feature values since the last reset, frame after frame. */
    const std::vector<float>& getFeatures() const noexcept { return features; }
    /** Frames x 3 activations of the last flush (beat, downbeat, no beat). */
    VectorView<const float> getNetworkOutput() const noexcept { return networkOutput; }
    /** The decoder's state space; null before setParameters. */
    const PendrelStateSpace* getStateSpace() const noexcept { return space.get(); }

private:
    void buildDecoder();

    bool started = false;
    PendrelParameters parameters;
    PendrelFrontEnd frontEnd;
    std::vector<float> features;
    PendrelNetwork network;
    Vector<float> networkOutput;
    // Nothing fills it in this library; decoding pinned to known downbeats is kept
    // reachable for callers that embed the core.
    std::vector<PendrelBeatConstraint> constraints;
    // Declared in dependency order: each object points into the ones above it and is
    // destroyed before them.
    std::unique_ptr<PendrelStateSpace> space;
    std::unique_ptr<PendrelTransitionModel> transitions;
    std::unique_ptr<PendrelObservationModel> observations;
    std::unique_ptr<PendrelHmm> hmm;
    Vector<int> path;
};

} // namespace orvale
