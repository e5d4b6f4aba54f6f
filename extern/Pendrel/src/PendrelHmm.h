#pragma once

#include "Algorithms/Vector.h"
#include "PendrelBackPointers.h"
#include "PendrelConstraintSet.h"
#include "PendrelDecoderKernels.h"
#include "PendrelObservationModel.h"
#include "PendrelTransitionModel.h"

#include <vector>

namespace orvale
{

/** The Viterbi decoder: the single most likely state per frame, given the
    transition weights and the network's activations.

    Scores run in single precision. Every frame they are scaled by the power of
    two that brings their sum into [0.5, 1), which keeps them in range over any
    number of frames; a power of two scales exactly, so the path never depends
    on how the sum was accumulated. Scores below the smallest normal float
    become 0. decode() takes the fast form when
    the space is sorted for efficiency: there only the downbeat and beat states
    (a few hundred) gather and compare their predecessors, while all other
    states take their single predecessor's score with one block copy. The
    general form does the same work state by state and can also keep every
    frame's scores. Both choose the same path; ties go to the predecessor
    listed first and, for the final state, to the lowest index.

    Activations are frames x 3 values (beat, downbeat, no beat), row after row.
    The models must outlive the decoder.

    @code
    PendrelHmm hmm (transitions, observations);
    Vector<int> path;
    hmm.decode (activations, path);    // one state index per frame
    @endcode
*/
class PendrelHmm
{
public:
    PendrelHmm(const PendrelTransitionModel& transitions,
               const PendrelObservationModel& observations);

    /** The unconstrained decoding: the fast form when possible, else the general one. */
    void decode(VectorView<const float> activations, Vector<int>& path);

    /** The fast form; std::logic_error when the space's layout does not allow it. */
    void decodeSorted(VectorView<const float> activations, Vector<int>& path);

    /** The general form; also fills the score history when it is kept. */
    void decodeGeneral(VectorView<const float> activations, Vector<int>& path);

    /** Decoding pinned to the constraints' downbeats and tempo ranges. */
    void decodeConstrained(VectorView<const float> activations, Vector<int>& path,
                           const PendrelConstraintSet& constraints);

    /** True when the space's layout allows the fast form. */
    bool canDecodeSorted() const noexcept { return sortedLayout; }

    /** Keep every frame's scores, normalised to sum 1, during the next general or
        constrained decode (cleared when that decode ends). */
    void setKeepHistory(bool keep) noexcept { keepHistory = keep; }
    bool getKeepHistory() const noexcept { return keepHistory; }
    /** Frames x states scores of the last decode that kept them. */
    VectorView<const float> getScoreHistory() const noexcept { return scoreHistory; }

    const PendrelBackPointers& getBackPointers() const noexcept { return backPointers; }

private:
    void startDecode(std::uint64_t numFrames);
    void walkBack(VectorView<const float> finalScores, Vector<int>& path) const;
    void keepScores(std::uint64_t frame, VectorView<const float> scores);
    void groupSharedPredecessors(int numSlotted);

    const PendrelTransitionModel* transitions;
    const PendrelObservationModel* observations;
    Vector<float> initialProbabilities;
    PendrelBackPointers backPointers;
    Vector<float> scoreHistory;
    bool keepHistory = false;
    bool sortedLayout = false;
    int maxPredecessors = 0;
    MaxProductColumns maxProduct = chooseMaxProductColumns();
    ScaleFlushSum scaleFlushSum = chooseScaleFlushSum();

    /** A run of neighbouring multi-predecessor states with one predecessor
        list (all beats of one beat of the bar, all downbeats of one bar
        length): the fast form gathers those predecessors' scores once per
        frame for the whole run and searches all its states at once, with the
        run's weights laid out target-minor in groupWeights from weightOffset
        (rows of stride floats) and their block bounds in groupBounds from
        boundOffset (see PendrelDecoderKernels.h). */
    struct PredecessorGroup
    {
        int firstState;
        int endState;
        int stride = 0;
        std::uint64_t weightOffset = 0;
        std::uint64_t boundOffset = 0;
    };
    void layOutGroupWeights();
    Vector<float> groupWeights;
    Vector<float> groupBounds;
    int widestGroup = 0;
    std::vector<PredecessorGroup> predecessorGroups;
};

} // namespace orvale
