#include "Kestomar.h"

namespace orvkestomar
{

namespace
{
/** Entries scoring below this share of the mean score may be removed. */
constexpr double scoreThresholdFactor = 0.8;
/** Entries starting within this many bars of their predecessor may be
    removed. */
constexpr int closeBars = 4;
} // namespace

void Kestomar::pruneEntries()
{
    if (entryCount <= 0 || entryLabels.isEmpty())
        return;
    int* labels = entryLabels.getRow(0);
    float* times = entryTimes.getRow(0);
    int* positions = entryPositions.getRow(0);
    float* scores = entryScores.getRow(0);

    auto remove = [&](int i)
    {
        for (int k = i; k + 1 < entryCount; ++k)
        {
            labels[k] = labels[k + 1];
            times[k] = times[k + 1];
            positions[k] = positions[k + 1];
            scores[k] = scores[k + 1];
        }
        --entryCount;
    };

    // With two labels or fewer, neighbours of equal label are left alone (an
    // A-B-A-B form keeps every change).
    auto mergeEqualNeighbours = [&]
    {
        if (labelCount <= 2)
            return;
        int previous = -1;
        for (int i = 0; i < entryCount;)
        {
            if (labels[i] == previous)
                remove(i);
            else
                previous = labels[i++];
        }
    };

    mergeEqualNeighbours();

    if (entryCount > entryLimit)
    {
        float threshold = 0.0f;
        if (labelCount > 2)
        {
            float sum = 0.0f;
            for (int i = 0; i < entryCount; ++i)
                sum += scores[i];
            threshold = static_cast<float>(
                scoreThresholdFactor * static_cast<double>(sum / static_cast<float>(entryCount)));
        }

        // Entries too close to their predecessor go first. Entry 0 is never
        // removed: every search starts at 1.
        const int closeBeats = closeBars * pruningBeatsPerBar;
        while (entryCount > entryLimit)
        {
            int found = -1;
            for (int i = 1; i < entryCount && found < 0; ++i)
                if (positions[i] - positions[i - 1] <= closeBeats)
                    found = i;
            if (found < 0)
                break;
            remove(found);
        }

        // Then the weakest entry below the threshold, at least once.
        do
        {
            int weakest = -1;
            for (int i = 1; i < entryCount; ++i)
                if (scores[i] < threshold && (weakest < 0 || scores[i] < scores[weakest]))
                    weakest = i;
            if (weakest < 0)
                break;
            remove(weakest);
        } while (entryCount > entryLimit);
    }

    mergeEqualNeighbours();

    entryLabels.shrink(entryCount);
    entryTimes.shrink(entryCount);
    entryPositions.shrink(entryCount);
    entryScores.shrink(entryCount);
}

} // namespace orvkestomar
