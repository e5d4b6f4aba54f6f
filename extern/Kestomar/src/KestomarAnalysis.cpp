#include "Kestomar.h"

namespace orvkestomar
{

// The section analysis itself is not in the library yet: the entry points make
// their checks and leave the engine not analysed, which is what a caller also
// sees after a run that stopped early.

KestomarStatus Kestomar::analyse(int limit)
{
    return analyseWithTracker(nullptr, false, limit);
}

KestomarStatus Kestomar::analyseBeats(const std::vector<orvale::PendrelBeat>& beats, int limit)
{
    (void)beats;
    if (limit > 0)
        entryLimit = limit;
    if (!featuresComplete)
        return KestomarStatusCode::featuresIncomplete;
    analysed = false;
    return KestomarStatusCode::ok;
}

KestomarStatus Kestomar::analyseWithTracker(BeatSourceIf* source, bool trustSourcePhase, int limit)
{
    (void)trustSourcePhase;
    if (limit > 0)
        entryLimit = limit;
    if (!featuresComplete)
        return KestomarStatusCode::featuresIncomplete;
    beatSource = source;
    analysed = false;
    return KestomarStatusCode::ok;
}

float Kestomar::getSimilarBeatAt(float t)
{
    (void)t;
    return -1.0f;
}

float Kestomar::getBestMatchTime(float t0, float t1)
{
    (void)t0;
    (void)t1;
    return -1.0f;
}

} // namespace orvkestomar
