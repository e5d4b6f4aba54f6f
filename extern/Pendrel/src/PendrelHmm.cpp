/*
 * Finds the most probable path of states through a sequence of frames, each with three activation
 * values, by Viterbi decoding in single precision. The constructor checks that the two models fit
 * together and, if the state order allows it, prepares grouped weights for a fast form. Each
 * decoder runs forward over the frames, computing every frame's scores from the previous frame's
 * and noting in backPointers which predecessor won. Scores are rescaled as they go, because
 * products over many frames would otherwise underflow. All decoders end in walkBack, which takes
 * the best final state and follows the back pointers to frame 0.
 */
#include "PendrelHmm.h"
#include "PendrelDecoderKernels.h"

#include "Algorithms/ViewOperations.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvale
{

namespace
{

std::uint64_t frameCountOf(VectorView<const float> activations)
{
    // An empty list passes and gives 0 frames; with three columns, 3000 values give 1000 frames
    // and 3001 throw.
    if (activations.size() % pendrelActivationColumns != 0)
        throw std::invalid_argument("PendrelHmm: activations must hold three values per frame");
    return activations.size() / pendrelActivationColumns;
}

// The vector functions take 32-bit counts. Nothing is checked here, so n must fit in an int32.
std::int32_t countOf(std::uint64_t n)
{
    return static_cast<std::int32_t>(n);
}

// A NaN compares false and passes through unchanged, so it still reaches the frame's total, where
// nextScale catches it.
inline float flushTiny(float score) noexcept
{
    return score < smallestNormalScore ? 0.0f : score;
}

/** The power of two that brings total into [0.5, 1). Scores are scaled by it
    instead of by 1 / total: multiplying by a power of two is exact, so every
    score keeps its ratio to every other bit for bit, and the path cannot
    depend on the order in which the total was summed. */
float powerOfTwoScale(float total) noexcept
{
    // For a total of 6, frexp gives 0.75 x 2^3, so the scale is 1/8 and the scaled total 0.75.
    int exponent = 0;
    std::frexp(total, &exponent);
    return std::ldexp(1.0f, -exponent);
}

/** The scale for the next frame from this frame's total; should the total
    ever vanish or overflow, the scores restart uniform rather than turn into
    NaN: a path through NaN scores would be garbage reported as success. With
    floored observations and positive weights this does not happen. */
float nextScale(float total, Vector<float>& scores) noexcept
{
    // A NaN total fails the first comparison, so it takes the restart below as zero and infinity
    // do.
    if (total > 0.0f && std::isfinite(total))
        return powerOfTwoScale(total);
    // The scores become 1 each, so their total is their count. The returned scale is not applied
    // here; the caller multiplies it into the next frame's observations.
    fill(scores, 1.0f);
    return powerOfTwoScale(static_cast<float>(scores.size()));
}

/** Scales scores to sum 1 (constrained decoding), restarting uniform should
    the sum ever vanish or overflow. */
void normaliseScores(Vector<float>& scores)
{
    const float total = sumAbs(scores.data(), countOf(scores.size()));
    if (total > 0.0f && std::isfinite(total))
        multiply(scores, 1.0f / total);
    else
        fill(scores, 1.0f / static_cast<float>(scores.size()));
}

std::int32_t argMaxOf(const VectorOpTable& ops, VectorView<const float> scores)
{
    float best = 0.0f;
    std::int32_t index = 0;
    ops.vecMaxWithIndex(scores.data(), &best, &index, countOf(scores.size()));
    return index;
}

} // namespace

// Only the addresses of both models are kept, so they must outlive this object.
PendrelHmm::PendrelHmm(const PendrelTransitionModel& transitions_,
                       const PendrelObservationModel& observations_)
    : transitions(&transitions_), observations(&observations_), backPointers(transitions_)
{
    // The general and constrained decoders look up a class for every state, so a shorter class
    // list would be read past its end.
    const auto numStates = static_cast<std::uint64_t>(transitions->getNumStates());
    if (observations->getStateClasses().size() != numStates)
        throw std::invalid_argument("PendrelHmm: the models describe different state spaces");

    // All states start equally likely. They hold 1 rather than 1 / numStates, since a common
    // factor does not change which path wins.
    initialProbabilities.resize(numStates);
    fill(initialProbabilities, 1.0f);

    // State i's predecessors lie at offsets[i] up to, but not including, offsets[i + 1], so the
    // table has one entry more than there are states. The largest count sizes the decoders'
    // gathering buffer.
    const VectorView<const int> offsets = transitions->getOffsets();
    for (std::uint64_t i = 0; i < numStates; ++i)
        maxPredecessors = std::max(maxPredecessors, offsets[i + 1] - offsets[i]);

    // The fast form needs every multi-predecessor state in front, in slot
    // order, and only single-predecessor states behind them.
    const PendrelStateSpace& space = transitions->getStateSpace();
    if (space.isSortedForEfficiency())
    {
        const int firstOther = space.getFirstNonBeatStateIndex();
        // Slot and state number must agree for every state in front, because decodeSorted writes
        // row[i] directly without asking slotOf. The loop stops at the first mismatch, which
        // leaves the general form in use.
        sortedLayout = backPointers.getSlotCount() == firstOther;
        for (int i = 0; sortedLayout && i < firstOther; ++i)
            sortedLayout = backPointers.slotOf(i) == i;
        if (sortedLayout)
        {
            // The groups must exist before their weights can be laid out.
            groupSharedPredecessors(firstOther);
            layOutGroupWeights();
        }
    }
}

// Rearranges the weights so that one predecessor's weights for all states of a group lie side by
// side, which lets maxProduct search the states together. A first pass assigns each group its
// offsets and adds up the sizes, so the storage is sized once; a second pass fills it.
void PendrelHmm::layOutGroupWeights()
{
    const int* offsets = transitions->getOffsets().data();
    const float* weights = transitions->getProbabilities().data();
    std::uint64_t size = 0;
    std::uint64_t boundsSize = 0;
    for (PredecessorGroup& group : predecessorGroups)
    {
        const int targets = group.endState - group.firstState;
        const int count = offsets[group.firstState + 1] - offsets[group.firstState];
        // Rounds the number of states up to whole blocks. If a block were 8 wide, 10 states would
        // give (10 + 7) / 8 * 8 = 16.
        group.stride = (targets + maxProductBlock - 1) / maxProductBlock * maxProductBlock;
        group.weightOffset = size;
        group.boundOffset = boundsSize;
        size += static_cast<std::uint64_t>(group.stride) * static_cast<std::uint64_t>(count);
        boundsSize += static_cast<std::uint64_t>(group.stride / maxProductBlock) *
                      static_cast<std::uint64_t>(maxProductBoundStride(count));
        // Taken from the padded stride, not the state count, because maxProduct works on the
        // stride and its result buffers are sized from this.
        widestGroup = std::max(widestGroup, group.stride);
    }
    groupWeights.resize(std::max<std::uint64_t>(size, 1));
    groupBounds.resize(std::max<std::uint64_t>(boundsSize, 1));
    // Padding lanes keep weight 0 and so never hold a stray value.
    fill(groupWeights, 0.0f);
    for (const PredecessorGroup& group : predecessorGroups)
    {
        const int count = offsets[group.firstState + 1] - offsets[group.firstState];
        float* block = groupWeights.data() + group.weightOffset;
        // Row k belongs to predecessor k and column i - firstState to the state: with stride 16,
        // predecessor 2 of the group's fourth state lands at 2 * 16 + 3 = 35.
        for (int i = group.firstState; i < group.endState; ++i)
            for (int k = 0; k < count; ++k)
                block[static_cast<std::size_t>(k) * static_cast<std::size_t>(group.stride) +
                      static_cast<std::size_t>(i - group.firstState)] = weights[offsets[i] + k];
        // The bounds are derived from the block's weights, so this must follow the loop that fills
        // them.
        layOutMaxProductBounds(block, count, group.endState - group.firstState, group.stride,
                               groupBounds.data() + group.boundOffset);
    }
}

// Joins neighbouring states whose predecessor lists are identical, order included. Order matters
// because a back pointer stores a position in the list, and the group's scores are gathered only
// once, through the first state's list.
void PendrelHmm::groupSharedPredecessors(int numSlotted)
{
    const int* predecessors = transitions->getPreviousStateTable().data();
    const int* offsets = transitions->getOffsets().data();
    const auto samePredecessors = [&](int a, int b)
    {
        const int count = offsets[a + 1] - offsets[a];
        return offsets[b + 1] - offsets[b] == count &&
               std::equal(predecessors + offsets[a], predecessors + offsets[a] + count,
                          predecessors + offsets[b]);
    };
    predecessorGroups.clear();
    // Groups are half-open ranges that cover the slotted states without gaps. If states 0 to 2
    // share a list and state 3 does not, the result is [0, 3) and [3, 4).
    for (int i = 0; i < numSlotted; ++i)
    {
        if (predecessorGroups.empty() || !samePredecessors(predecessorGroups.back().firstState, i))
            predecessorGroups.push_back({i, i + 1});
        else
            predecessorGroups.back().endState = i + 1;
    }
}

void PendrelHmm::decode(VectorView<const float> activations, Vector<int>& path)
{
    // The fast form stores no score history, so a request for it selects the general form even
    // when the layout is sorted.
    if (sortedLayout && !keepHistory)
        decodeSorted(activations, path);
    else
        decodeGeneral(activations, path);
}

// Sizes the per-frame storage before the forward pass; the history takes one float per state and
// frame.
void PendrelHmm::startDecode(std::uint64_t numFrames)
{
    backPointers.resize(numFrames);
    if (keepHistory)
        scoreHistory.resize(numFrames * initialProbabilities.size());
}

void PendrelHmm::keepScores(std::uint64_t frame, VectorView<const float> scores)
{
    if (keepHistory)
        copy(scoreHistory.getSubView(frame * scores.size(), scores.size()), scores);
}

// Runs the same recurrence as decodeGeneral but relies on the sorted layout: grouped states in
// front are searched by maxProduct, and the single-predecessor states behind them are handled by
// one shifted pass.
void PendrelHmm::decodeSorted(VectorView<const float> activations, Vector<int>& path)
{
    if (!sortedLayout)
        throw std::logic_error("PendrelHmm: the state space is not laid out for the fast form");

    const std::uint64_t numFrames = frameCountOf(activations);
    const Vector<float> obs = observations->getObservationProbabilities(activations);
    backPointers.resize(numFrames);

    const PendrelStateSpace& space = transitions->getStateSpace();
    const int numStates = space.getNumStates();
    const int firstBeat = space.getFirstBeatStateIndex();
    const int firstOther = space.getFirstNonBeatStateIndex();
    const int* predecessors = transitions->getPreviousStateTable().data();
    const int* offsets = transitions->getOffsets().data();

    // Step 1 of every run follows a beat or downbeat state, not the state just
    // before it; the block copy below gets these few wrong, so they are redone.
    std::vector<std::pair<int, int>> exceptions;
    // Each of these states has exactly one predecessor, so its first table entry is the whole
    // list. The table is the same for all frames, so one scan before the loop is enough.
    for (int i = firstOther; i < numStates; ++i)
    {
        const int p = predecessors[offsets[i]];
        if (p != i - 1)
            exceptions.emplace_back(i, p);
    }

    Vector<float> prev = initialProbabilities;
    Vector<float> cur(static_cast<std::uint64_t>(numStates));
    Vector<float> work(static_cast<std::uint64_t>(maxPredecessors));
    float* gathered = work.data();
    const auto numOther = static_cast<std::size_t>(numStates - firstOther);
    // The starting scores are all 1 and total numStates; 3000 states give a scale of 1/4096 and a
    // scaled total of about 0.73.
    float scale = powerOfTwoScale(static_cast<float>(numStates));
    std::vector<float> groupBest(static_cast<std::size_t>(widestGroup));
    std::vector<float> groupIndex(static_cast<std::size_t>(widestGroup));

    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        // The previous frame's scale rides on the observations: three
        // multiplications instead of a pass over every state.
        const float* o = obs.data() + f * pendrelActivationColumns;
        const float downbeat = o[PendrelObservationModel::downbeatClass] * scale;
        const float beat = o[PendrelObservationModel::beatClass] * scale;
        const float noBeat = o[PendrelObservationModel::noBeatClass] * scale;
        const float* before = prev.data();
        float* now = cur.data();
        std::uint16_t* row = backPointers.row(f);
        float total = 0.0f;

        for (const PredecessorGroup& group : predecessorGroups)
        {
            // The group's states share their predecessors, so their scores
            // are gathered once and all its states are searched together,
            // each keeping the first largest product of its own weights.
            const int shared = offsets[group.firstState];
            const int count = offsets[group.firstState + 1] - shared;
            for (int k = 0; k < count; ++k)
                gathered[k] = before[predecessors[shared + k]];
            maxProduct(gathered, count, groupWeights.data() + group.weightOffset, group.stride,
                       groupBounds.data() + group.boundOffset, groupBest.data(), groupIndex.data());
            for (int i = group.firstState; i < group.endState; ++i)
            {
                // Only lanes of real states are read back, which drops the padding. In sorted
                // order the downbeat states come before firstBeat and the beat states follow up to
                // firstOther, so one comparison picks the observation.
                const auto t = static_cast<std::size_t>(i - group.firstState);
                now[i] = flushTiny(groupBest[t] * (i < firstBeat ? downbeat : beat));
                // The index arrives as a float, which holds whole numbers of this size exactly. It
                // is a place in the shared predecessor list, not a state number.
                row[i] = static_cast<std::uint16_t>(groupIndex[t]);
                total += now[i];
            }
        }

        if (numOther > 0)
        {
            // Every other state follows the state just before it: shift and
            // weigh in one pass, then redo the few whose predecessor differs.
            total += scaleFlushSum(before + firstOther - 1, noBeat, now + firstOther, numOther);
            for (const auto& e : exceptions)
            {
                // The block pass already counted the wrong value, so only the difference goes into
                // the total: replacing 0.25 by 0.5 adds 0.25.
                const float shifted = now[e.first];
                now[e.first] = flushTiny(before[e.second] * noBeat);
                total += now[e.first] - shifted;
            }
        }

        // This must come before the swap, since it may overwrite cur with uniform scores. After
        // the swap prev holds the newest frame, which is also what walkBack needs at the end.
        scale = nextScale(total, cur);
        std::swap(prev, cur);
    }

    walkBack(prev, path);
}

// Works for any state order: it visits every state by number, and finds its class and its back
// pointer slot through tables.
void PendrelHmm::decodeGeneral(VectorView<const float> activations, Vector<int>& path)
{
    const VectorOpTable& ops = vectorOps();
    const std::uint64_t numFrames = frameCountOf(activations);
    const Vector<float> obs = observations->getObservationProbabilities(activations);
    startDecode(numFrames);

    const int numStates = transitions->getNumStates();
    const int* predecessors = transitions->getPreviousStateTable().data();
    const int* offsets = transitions->getOffsets().data();
    const float* weights = transitions->getProbabilities().data();
    const int* classes = observations->getStateClasses().data();

    Vector<float> prev = initialProbabilities;
    Vector<float> cur(static_cast<std::uint64_t>(numStates));
    Vector<float> work(static_cast<std::uint64_t>(maxPredecessors));
    float scale = powerOfTwoScale(static_cast<float>(numStates));

    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        const float* o = obs.data() + f * pendrelActivationColumns;
        // Indexed by state class, so the previous frame's scale costs three multiplications here
        // instead of one per state.
        const float scaled[pendrelActivationColumns] = {o[0] * scale, o[1] * scale, o[2] * scale};
        std::uint16_t* row = backPointers.row(f);

        const float* before = prev.data();
        float* now = cur.data();
        float* gathered = work.data();
        float total = 0.0f;
        for (int i = 0; i < numStates; ++i)
        {
            const int first = offsets[i];
            const int count = offsets[i + 1] - first;
            float best = 0.0f;
            if (count == 1)
            {
                // A lone predecessor leaves nothing to choose: its transition counts as weight 1
                // and no back pointer is written.
                best = before[predecessors[first]];
            }
            else
            {
                for (int k = 0; k < count; ++k)
                    gathered[k] = before[predecessors[first + k]];
                // The products overwrite the gathered copy, not prev, whose scores other states
                // still need in this frame.
                ops.vecMulInPlace(gathered, weights + first, count);
                int bestIndex = 0;
                ops.vecMaxWithIndex(gathered, &best, &bestIndex, count);
                row[backPointers.slotOf(i)] = static_cast<std::uint16_t>(bestIndex);
            }
            now[i] = flushTiny(best * scaled[classes[i]]);
            total += now[i];
        }

        scale = nextScale(total, cur);
        if (keepHistory)
        {
            // The history holds each frame's scores normalised to sum 1.
            const VectorView<float> kept = scoreHistory.getSubView(f * cur.size(), cur.size());
            // Only the copy is normalised. The running scores keep their power-of-two scaling, so
            // asking for the history does not alter the path.
            copy(kept, cur);
            normaliseL1(kept);
        }
        std::swap(prev, cur);
    }

    // A history request covers one decode; the next call to decode may use the fast form again.
    keepHistory = false;
    walkBack(prev, path);
}

// Viterbi decoding in which each frame is either pinned to one state or limited to a list of
// candidate states. Scores are normalised to sum 1 after each unpinned frame instead of carrying a
// scale into the next.
void PendrelHmm::decodeConstrained(VectorView<const float> activations, Vector<int>& path,
                                   const PendrelConstraintSet& constraints)
{
    const VectorOpTable& ops = vectorOps();
    const std::uint64_t numFrames = frameCountOf(activations);
    const Vector<float> obs = observations->getObservationProbabilities(activations);
    startDecode(numFrames);

    const int numStates = transitions->getNumStates();
    const int* predecessors = transitions->getPreviousStateTable().data();
    const int* offsets = transitions->getOffsets().data();
    const float* weights = transitions->getProbabilities().data();
    const int* classes = observations->getStateClasses().data();
    const auto& pinnedStates = constraints.getPinnedStates();

    Vector<float> prev = initialProbabilities;
    Vector<float> cur(static_cast<std::uint64_t>(numStates));

    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        const auto pinned = pinnedStates.find(f);
        if (pinned != pinnedStates.end())
        {
            // The path restarts here from the pinned downbeat; what led up to
            // it is the best state of the frame before.
            backPointers.pin(f, argMaxOf(ops, prev));
            // The best earlier state had to be read before this overwrites the scores. The other
            // states get a tiny value instead of 0, so a later candidate that the pinned state
            // does not lead to can still have a nonzero score.
            fill(prev, 1e-16f);
            prev[static_cast<std::uint64_t>(pinned->second)] = 1.0f;
            // prev was edited in place and already stands for this frame, so the observations, the
            // back pointer row and the swap are all skipped.
            keepScores(f, prev);
            continue;
        }

        const float* o = obs.data() + f * pendrelActivationColumns;
        std::uint16_t* row = backPointers.row(f);

        // States outside the candidates keep a valid back pointer too (their
        // first predecessor), so the walk back never reads a stale entry.
        for (int i = 0; i < numStates; ++i)
        {
            const int slot = backPointers.slotOf(i);
            if (slot >= 0)
                row[slot] = 0;
        }

        // After the swaps cur still holds scores from an earlier frame; states that are not
        // candidates must score 0.
        clear(cur);
        const float* before = prev.data();
        float* now = cur.data();
        for (const int i : constraints.getCandidatesAt(f))
        {
            const int first = offsets[i];
            const int count = offsets[i + 1] - first;
            float best = 0.0f;
            if (count == 1)
            {
                best = before[predecessors[first]];
            }
            else
            {
                int bestPlace = 0;
                for (int k = 0; k < count; ++k)
                {
                    const float value = before[predecessors[first + k]] * weights[first + k];
                    // The strict comparison keeps the first of equal products: 0.2, 0.5, 0.5 gives
                    // place 1. If all products are 0, place 0 stands.
                    if (value > best)
                    {
                        best = value;
                        bestPlace = k;
                    }
                }
                row[backPointers.slotOf(i)] = static_cast<std::uint16_t>(bestPlace);
            }
            now[i] = best * o[classes[i]];
        }

        // A frame without candidates, or whose candidates all score 0, sums to 0 and restarts
        // uniform here, so decoding goes on.
        normaliseScores(cur);
        keepScores(f, cur);
        std::swap(prev, cur);
    }

    keepHistory = false;
    walkBack(prev, path);
}

// Relies on the back pointers of the forward pass just finished, whose frame count also sets the
// length of the path. No frames give an empty path.
void PendrelHmm::walkBack(VectorView<const float> finalScores, Vector<int>& path) const
{
    const std::uint64_t numFrames = backPointers.getNumFrames();
    path.resize(numFrames);
    if (numFrames == 0)
        return;

    int state = argMaxOf(vectorOps(), finalScores);
    // The test comes before the decrement, so the unsigned counter visits numFrames - 1 down to 0
    // without wrapping into the body.
    for (std::uint64_t f = numFrames; f-- > 0;)
    {
        path[f] = state;
        // Row f describes the step from frame f - 1 into frame f, so it yields the state for
        // path[f - 1]. Frame 0 has no earlier frame, and its row is not consulted.
        if (f > 0)
            state = backPointers.predecessorOf(state, f);
    }
}

} // namespace orvale
