#include "PendrelBeatList.h"

#include <cmath>
#include <cstddef>

namespace orvale
{

namespace
{

// Beat and downbeat times come from the same frame grid, so equal frames give
// equal times; the tolerance only absorbs rounding in callers' own lists.
constexpr float sameTimeTolerance = 0.00001f;

bool isDownbeat(const PendrelBeat& beat)
{
    return beat.beatInBar == 1;
}

} // namespace

void buildBeatList(const std::vector<float>& beatTimes, const std::vector<float>& downbeatTimes,
                   std::vector<PendrelBeat>& beats)
{
    beats.clear();
    beats.reserve(beatTimes.size());

    // Both lists ascend, so one forward pass over the downbeats finds every match.
    std::size_t nextDownbeat = 0;
    int32_t counter = 0;
    for (const float t : beatTimes)
    {
        while (nextDownbeat < downbeatTimes.size() &&
               downbeatTimes[nextDownbeat] < t - sameTimeTolerance)
            ++nextDownbeat;

        const bool onDownbeat = nextDownbeat < downbeatTimes.size() &&
                                std::fabs(downbeatTimes[nextDownbeat] - t) <= sameTimeTolerance;
        if (onDownbeat)
            counter = 1;
        else if (counter != 0)
            ++counter;

        beats.push_back({t, counter, 0});
    }

    numberBeatsInBars(beats);
}

void numberBeatsInBars(std::vector<PendrelBeat>& beats)
{
    const std::size_t n = beats.size();
    if (n == 0)
        return;

    // Each beat's bar length is the count reached by the last beat of its bar.
    // Walking backwards carries that count from the bar's end to its start.
    int32_t barCount = beats[n - 1].beatInBar;
    for (std::size_t i = n; i-- > 0;)
    {
        beats[i].beatsInBar = barCount;
        if (isDownbeat(beats[i]) && i > 0)
            barCount = beats[i - 1].beatInBar;
    }

    std::size_t firstDownbeat = 0;
    while (firstDownbeat < n && !isDownbeat(beats[firstDownbeat]))
        ++firstDownbeat;

    std::size_t lastDownbeat = n;
    for (std::size_t i = n; i-- > 0;)
    {
        if (isDownbeat(beats[i]))
        {
            lastDownbeat = i;
            break;
        }
    }

    // Even out a last bar that is not also the first: the audio usually ends
    // inside it, so its own count understates its length.
    if (lastDownbeat < n && lastDownbeat > firstDownbeat)
    {
        const int32_t previousLength = beats[lastDownbeat - 1].beatsInBar;
        if (previousLength != beats[lastDownbeat].beatsInBar)
        {
            for (std::size_t i = lastDownbeat; i < n; ++i)
                beats[i].beatsInBar = previousLength;
        }
    }

    // Pickups lead into the first downbeat as the closing beats of a bar of
    // the first bar's length. When there are at least as many pickups as that
    // (a meter change at the first downbeat, or a first bar cut short by the
    // end of the audio), that bar must be longer: counting into it would
    // otherwise hand beatInBar 1 to a beat the decoder did not mark as a
    // downbeat, or 0 and below. Without any downbeat the length is unknown
    // and the pickups count up to 0.
    const auto pickups = static_cast<int32_t>(firstDownbeat);
    if (pickups > 0)
    {
        int32_t length = firstDownbeat < n ? beats[firstDownbeat].beatsInBar : 0;
        if (firstDownbeat < n && length <= pickups)
            length = pickups + 1;

        for (int32_t i = 0; i < pickups; ++i)
        {
            beats[static_cast<std::size_t>(i)].beatInBar = length - pickups + 1 + i;
            beats[static_cast<std::size_t>(i)].beatsInBar = length;
        }
    }
}

} // namespace orvale
