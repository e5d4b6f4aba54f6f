#include "KestomarPeaks.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace orvkestomar
{

namespace
{
/** The adaptive threshold is this many times the local mean. */
constexpr float thresholdFactor = 2.0f;

/** The first index of the largest of n values (n >= 1). */
int indexOfMax(const float* x, int n) noexcept
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (x[i] > x[best])
            best = i;
    return best;
}

/** The first index of the smallest of n values (n >= 1). */
int indexOfMin(const float* x, int n) noexcept
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (x[i] < x[best])
            best = i;
    return best;
}

/** The time of beat p: the curve's own time where it reaches, else the
    beat list's (the curve stops short of the last beats). */
float beatTime(const FeatureMatrix& curve, const float* beatTimes, int p) noexcept
{
    return p < curve.getCount() ? curve.getTime(p) : beatTimes[p];
}
} // namespace

void pickPeaks(FeatureMatrix& out, const FeatureMatrix& novelty, int span)
{
    const int n = novelty.getCount();
    if (n == 0)
        return;

    // Only rises in novelty matter; squaring favours the clear ones.
    std::vector<float> squared(static_cast<size_t>(n));
    const float* values = novelty.getRow(0);
    for (int i = 0; i < n; ++i)
    {
        const float v = values[i] > 0.0f ? values[i] : 0.0f; // NaN counts as 0 too
        squared[static_cast<size_t>(i)] = v * v;
    }

    std::vector<float> threshold(static_cast<size_t>(n));
    movingAverageSmooth(threshold.data(), squared.data(), n, span);
    for (float& t : threshold)
        t *= thresholdFactor;

    std::vector<float> excess(threshold);
    for (int i = 1; i < n - 1; ++i)
    {
        const float s = squared[static_cast<size_t>(i)];
        if (s > squared[static_cast<size_t>(i - 1)] && s > squared[static_cast<size_t>(i + 1)])
            excess[static_cast<size_t>(i)] = s;
    }
    for (int i = 0; i < n; ++i)
    {
        const float e = excess[static_cast<size_t>(i)] - threshold[static_cast<size_t>(i)];
        excess[static_cast<size_t>(i)] = e > 0.0f ? e : 0.0f;
    }

    const float largest = excess[static_cast<size_t>(indexOfMax(excess.data(), n))];
    if (largest > 0.0f)
    {
        const float scale = 1.0f / largest;
        for (float& e : excess)
            e *= scale;
    }

    for (int i = 0; i < n - 1; ++i)
        out.appendRow(&excess[static_cast<size_t>(i)], novelty.getTime(i));
}

void movingAverageSmooth(float* out, const float* in, int n, int span)
{
    if (span < 1)
        throw std::invalid_argument("moving average: span must be at least 1");
    if (n <= 0)
        return;

    int w = span < n ? span : n;
    w = w - 1 + (w % 2);
    const int h = (w - 1) / 2;

    // The middle: a running sum of w values, whose output lags by h.
    std::vector<float> b(static_cast<size_t>(w), 1.0f / static_cast<float>(w));
    std::vector<float> a(static_cast<size_t>(w), 0.0f);
    a[0] = 1.0f;
    std::vector<float> state(static_cast<size_t>(w), 0.0f);
    std::vector<float> sums(static_cast<size_t>(n));
    iirFilter(in, n, b.data(), a.data(), w - 1, state.data(), sums.data());
    for (int k = 0; k < n - 2 * h; ++k)
        out[h + k] = sums[static_cast<size_t>(w - 1 + k)];

    // The ends: the window shrinks to what lies on both sides, so out[0] and
    // out[n - 1] are the input's own values.
    float head = 0.0f;
    float tail = 0.0f;
    for (int j = 0; j < w - 2; ++j)
    {
        head += in[j];
        tail += in[n - 1 - j];
        sums[static_cast<size_t>(j)] = tail; // the backward sums, reused below
        if (j % 2 == 0)
            out[j / 2] = head / static_cast<float>(j + 1);
    }
    for (int j = 0; j < h; ++j)
        out[n - h + j] =
            sums[static_cast<size_t>(w - 3 - 2 * j)] / static_cast<float>(w - 2 - 2 * j);
}

void iirFilter(const float* in, int length, const float* b, const float* a, int order, float* state,
               float* out)
{
    for (int k = 0; k < length; ++k)
    {
        const float x = in[k];
        const float y = order > 0 ? b[0] * x + state[0] : b[0] * x;
        for (int j = 0; j < order - 1; ++j)
            state[j] = b[j + 1] * x + state[j + 1] - a[j + 1] * y;
        if (order > 0)
            state[order - 1] = b[order] * x - a[order] * y;
        out[k] = y;
    }
}

void scatterPeaks(float* out, int n, const float* values, const int* positions, int numRecords)
{
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;
    for (int r = 0; r < numRecords; ++r)
        out[positions[r]] = values[r];
}

void selectStrongestPeaks(FeatureMatrix& out, const FeatureMatrix& peaks, int count, int guard)
{
    const int n = peaks.getCount();
    if (n == 0)
        return;
    // A chosen peak is always cleared, so no peak is chosen twice.
    if (guard < 0)
        guard = 0;

    std::vector<float> remaining(peaks.getRow(0), peaks.getRow(0) + n);
    std::vector<float> values;
    std::vector<int> positions;
    for (int r = 0; r < count; ++r)
    {
        const int k = indexOfMax(remaining.data(), n);
        const float v = remaining[static_cast<size_t>(k)];
        // Once no positive peak is left, further picks would only write zeros
        // (over a peak chosen at index 0, were there one).
        if (!(v > 0.0f))
            break;
        values.push_back(v);
        positions.push_back(k);
        const int from = k - guard > 0 ? k - guard : 0;
        const int to = k + guard < n - 1 ? k + guard : n - 1;
        for (int i = from; i <= to; ++i)
            remaining[static_cast<size_t>(i)] = 0.0f;
    }

    std::vector<float> curve(static_cast<size_t>(n));
    scatterPeaks(curve.data(), n, values.data(), positions.data(), static_cast<int>(values.size()));
    for (int i = 0; i < n - 1; ++i)
        out.appendRow(&curve[static_cast<size_t>(i)], peaks.getTime(i));
}

int collectBoundaryCandidates(FeatureMatrix& entries, BoundaryCandidates& candidates,
                              const FeatureMatrix& selected, const float* downbeats,
                              int numDownbeats, const float* beatTimes, int numBeats,
                              float minScore)
{
    if (numBeats < 1 || beatTimes == nullptr)
        throw std::invalid_argument("boundary candidates: no beats");
    if (numDownbeats > 0 && downbeats == nullptr)
        throw std::invalid_argument("boundary candidates: no downbeat list");

    // Every analysis has a section at its first beat.
    const int first = 0;
    const float firstTime = beatTime(selected, beatTimes, first);
    entries.appendRow(&minScore, firstTime);
    candidates.appendRow(&first, firstTime);
    int numEntries = 1;

    const int c = selected.getCount();
    std::vector<float> gaps(static_cast<size_t>(numDownbeats > 0 ? numDownbeats : 0));
    for (int j = 1; j < c; ++j)
    {
        const float score = selected.getRow(0)[j];
        if (!(score > minScore))
            continue;

        // Value j weighs the change between beats j - 1 and j, hence j + 0.5.
        // Without downbeats there is nothing to snap to: the entry stays at
        // beat j, where the change begins.
        int p = j;
        if (numDownbeats > 0)
        {
            const float centre = static_cast<float>(j) + 0.5f;
            for (int d = 0; d < numDownbeats; ++d)
                gaps[static_cast<size_t>(d)] = std::fabs(downbeats[d] - centre);
            const float downbeat = downbeats[indexOfMin(gaps.data(), numDownbeats)];
            if (!(downbeat >= 0.0f && downbeat < static_cast<float>(numBeats)))
                throw std::invalid_argument("boundary candidates: downbeat outside the beats");
            p = static_cast<int>(downbeat);
        }
        if (p >= numBeats)
            throw std::invalid_argument("boundary candidates: peak beyond the beats");

        const float time = beatTime(selected, beatTimes, p);
        entries.appendRow(&score, time);
        candidates.appendRow(&p, time);
        ++numEntries;
    }
    return numEntries;
}

} // namespace orvkestomar
