#include "PendrelHmm.h"
#include "PendrelMaxProduct.h"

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
    if (activations.size() % pendrelActivationColumns != 0)
        throw std::invalid_argument("PendrelHmm: activations must hold three values per frame");
    return activations.size() / pendrelActivationColumns;
}

std::int32_t countOf(std::uint64_t n)
{
    return static_cast<std::int32_t>(n);
}

/** Scales scores to sum 1. Should the sum ever vanish or overflow, the scores
    restart uniform rather than turn into NaN: a path through NaN scores would
    be garbage reported as success. With floored observations and positive
    weights this does not happen. */
void normaliseScores(Vector<float>& scores)
{
    const float total = sumAbs(scores.data(), countOf(scores.size()));
    if (total > 0.0f && std::isfinite(total))
        multiply(scores, 1.0f / total);
    else
        fill(scores, 1.0f / static_cast<float>(scores.size()));
}

/** The sum of n scores in eight interleaved partial sums. A single running sum
    over some 18,000 states is one long chain of dependent additions, the
    slowest step of a frame; how the sum is accumulated only scales all scores
    of a frame alike, so the path does not depend on it. */
float sumOfScores(const float* x, std::int32_t n)
{
    float partial[8] = {};
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            partial[k] += x[i + k];
    for (int k = 0; i < n; ++i, ++k)
        partial[k] += x[i];
    return ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
           ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

/** The same for the fast form, which takes the sum as S times the mean. */
void normaliseScoresByMean(const VectorOpTable& ops, Vector<float>& scores)
{
    const std::int32_t n = countOf(scores.size());
    const float mean = sumOfScores(scores.data(), n) / static_cast<float>(n);
    const float total = static_cast<float>(n) * mean;
    if (total > 0.0f && std::isfinite(total))
        ops.vecMulScalar(scores.data(), 1.0f / total, n);
    else
        fill(scores, 1.0f / static_cast<float>(n));
}

std::int32_t argMaxOf(const VectorOpTable& ops, VectorView<const float> scores)
{
    float best = 0.0f;
    std::int32_t index = 0;
    ops.vecMaxWithIndex(scores.data(), &best, &index, countOf(scores.size()));
    return index;
}

} // namespace

PendrelHmm::PendrelHmm(const PendrelTransitionModel& transitions_,
                       const PendrelObservationModel& observations_)
    : transitions(&transitions_), observations(&observations_), backPointers(transitions_)
{
    const auto numStates = static_cast<std::uint64_t>(transitions->getNumStates());
    if (observations->getStateClasses().size() != numStates)
        throw std::invalid_argument("PendrelHmm: the models describe different state spaces");

    initialProbabilities.resize(numStates);
    fill(initialProbabilities, 1.0f);

    const VectorView<const int> offsets = transitions->getOffsets();
    for (std::uint64_t i = 0; i < numStates; ++i)
        maxPredecessors = std::max(maxPredecessors, offsets[i + 1] - offsets[i]);

    // The fast form needs every multi-predecessor state in front, in slot
    // order, and only single-predecessor states behind them.
    const PendrelStateSpace& space = transitions->getStateSpace();
    if (space.isSortedForEfficiency())
    {
        const int firstOther = space.getFirstNonBeatStateIndex();
        sortedLayout = backPointers.getSlotCount() == firstOther;
        for (int i = 0; sortedLayout && i < firstOther; ++i)
            sortedLayout = backPointers.slotOf(i) == i;
        if (sortedLayout)
            groupSharedPredecessors(firstOther);
    }
}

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
    if (sortedLayout && !keepHistory)
        decodeSorted(activations, path);
    else
        decodeGeneral(activations, path);
}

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

void PendrelHmm::decodeSorted(VectorView<const float> activations, Vector<int>& path)
{
    if (!sortedLayout)
        throw std::logic_error("PendrelHmm: the state space is not laid out for the fast form");

    const VectorOpTable& ops = vectorOps();
    const std::uint64_t numFrames = frameCountOf(activations);
    const Vector<float> obs = observations->getObservationProbabilities(activations);
    backPointers.resize(numFrames);

    const PendrelStateSpace& space = transitions->getStateSpace();
    const int numStates = space.getNumStates();
    const int firstBeat = space.getFirstBeatStateIndex();
    const int firstOther = space.getFirstNonBeatStateIndex();
    const int* predecessors = transitions->getPreviousStateTable().data();
    const int* offsets = transitions->getOffsets().data();
    const float* weights = transitions->getProbabilities().data();

    // Step 1 of every run follows a beat or downbeat state, not the state just
    // before it; the block copy below gets these few wrong, so they are redone.
    std::vector<std::pair<int, int>> exceptions;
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

    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        const float* o = obs.data() + f * pendrelActivationColumns;
        const float* before = prev.data();
        float* now = cur.data();
        int* row = backPointers.row(f);

        for (const PredecessorGroup& group : predecessorGroups)
        {
            // The group's states share their predecessors, so their scores
            // are gathered once; each state then weighs them with its own
            // weights and keeps the first largest product.
            const int shared = offsets[group.firstState];
            const int count = offsets[group.firstState + 1] - shared;
            for (int k = 0; k < count; ++k)
                gathered[k] = before[predecessors[shared + k]];
            for (int i = group.firstState; i < group.endState; ++i)
            {
                float best = 0.0f;
                const int k = firstMaxProduct(gathered, weights + offsets[i], count, best);
                now[i] = best;
                row[i] = predecessors[offsets[i] + k];
            }
        }
        if (firstBeat > 0)
            ops.vecMulScalar(now, o[PendrelObservationModel::downbeatClass], firstBeat);
        if (firstOther > firstBeat)
            ops.vecMulScalar(now + firstBeat, o[PendrelObservationModel::beatClass],
                             firstOther - firstBeat);

        if (numOther > 0)
        {
            // Every other state follows the state just before it: shift and
            // weigh in one pass, then redo the few whose predecessor differs.
            const float noBeat = o[PendrelObservationModel::noBeatClass];
            const float* from = before + firstOther - 1;
            float* to = now + firstOther;
            for (std::size_t j = 0; j < numOther; ++j)
                to[j] = from[j] * noBeat;
            for (const auto& e : exceptions)
                now[e.first] = before[e.second] * noBeat;
        }

        normaliseScoresByMean(ops, cur);
        std::swap(prev, cur);
    }

    walkBack(prev, path);
}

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

    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        const float* o = obs.data() + f * pendrelActivationColumns;
        int* row = backPointers.row(f);

        const float* before = prev.data();
        float* now = cur.data();
        float* gathered = work.data();
        for (int i = 0; i < numStates; ++i)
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
                for (int k = 0; k < count; ++k)
                    gathered[k] = before[predecessors[first + k]];
                ops.vecMulInPlace(gathered, weights + first, count);
                int bestIndex = 0;
                ops.vecMaxWithIndex(gathered, &best, &bestIndex, count);
                row[backPointers.slotOf(i)] = predecessors[first + bestIndex];
            }
            now[i] = best * o[classes[i]];
        }

        normaliseScores(cur);
        keepScores(f, cur);
        std::swap(prev, cur);
    }

    keepHistory = false;
    walkBack(prev, path);
}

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
            fill(prev, 1e-16f);
            prev[static_cast<std::uint64_t>(pinned->second)] = 1.0f;
            keepScores(f, prev);
            continue;
        }

        const float* o = obs.data() + f * pendrelActivationColumns;
        int* row = backPointers.row(f);

        // States outside the candidates keep a valid back pointer too, so the
        // walk back never reads a stale entry.
        for (int i = 0; i < numStates; ++i)
        {
            const int slot = backPointers.slotOf(i);
            if (slot >= 0)
                row[slot] = predecessors[offsets[i]];
        }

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
                int bestPredecessor = predecessors[first];
                for (int k = first; k < first + count; ++k)
                {
                    const float value = before[predecessors[k]] * weights[k];
                    if (value > best)
                    {
                        best = value;
                        bestPredecessor = predecessors[k];
                    }
                }
                row[backPointers.slotOf(i)] = bestPredecessor;
            }
            now[i] = best * o[classes[i]];
        }

        normaliseScores(cur);
        keepScores(f, cur);
        std::swap(prev, cur);
    }

    keepHistory = false;
    walkBack(prev, path);
}

void PendrelHmm::walkBack(VectorView<const float> finalScores, Vector<int>& path) const
{
    const std::uint64_t numFrames = backPointers.getNumFrames();
    path.resize(numFrames);
    if (numFrames == 0)
        return;

    int state = argMaxOf(vectorOps(), finalScores);
    for (std::uint64_t f = numFrames; f-- > 0;)
    {
        path[f] = state;
        if (f > 0)
            state = backPointers.predecessorOf(state, f);
    }
}

} // namespace orvale
