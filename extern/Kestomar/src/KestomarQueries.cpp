#include "Kestomar.h"
#include "KestomarLabels.h"

namespace orvkestomar
{

namespace
{
/** The first beat later than t; beat 0 when none is. */
int beatAfter(const float* times, int numBeats, float t) noexcept
{
    for (int i = 0; i < numBeats; ++i)
        if (times[i] > t)
            return i;
    return 0;
}
} // namespace

// Both queries answer only for a completed analysis: after a run that stopped
// early the beat times, sections and tables need not belong together, and
// the application asks after every click on the waveform.

float Kestomar::getSimilarBeatAt(float t)
{
    if (!analysed || beatCount <= 0)
        return -1.0f;
    const int beat = beatAfter(beatTimes.getRow(0), beatCount, t);
    return static_cast<float>(similarBeats.getRow(0)[beat]);
}

float Kestomar::getBestMatchTime(float t0, float t1)
{
    // Answering t0 makes a jump there go nowhere.
    if (!analysed || beatCount <= 0)
        return t0;
    const float* times = beatTimes.getRow(0);
    const int reference = beatAfter(times, beatCount, t0);
    const int clicked = beatAfter(times, beatCount, t1);
    const int match = findBestMatch(reference, clicked, entryPositions.getRow(0), entryCount,
                                    similarity, beatCount);
    return times[match];
}

} // namespace orvkestomar
