#include "PendrelBeatList.h"

#include "PendrelParameters.h"

#include <cmath>
#include <cstddef>

namespace orvale
{

namespace
{

// Beat and downbeat times come from the same frame grid, so equal frames give
// equal times; the tolerance only absorbs rounding in callers' own lists.
constexpr float sameTimeTolerance = 0.00001f;

static_assert(60.0f / pendrelLowestBpm < barRestartGapSeconds,
              "a beat at the slowest tempo must not restart the bar counting");

bool isDownbeat(const PendrelBeat& beat)
{
    return beat.beatInBar == 1;
}

/** Numbers the count beats from beats on as the closing beats of a bar of barLength
    (0: unknown, they count up to 0), or of a bar one longer than count when they would
    not fit into it. */
void leadInto(PendrelBeat* beats, std::size_t count, int32_t barLength)
{
    const auto pickups = static_cast<int32_t>(count);
    const int32_t length = barLength != 0 && barLength <= pickups ? pickups + 1 : barLength;
    for (int32_t i = 0; i < pickups; ++i)
    {
        beats[static_cast<std::size_t>(i)].beatInBar = length - pickups + 1 + i;
        beats[static_cast<std::size_t>(i)].beatsInBar = length;
    }
}

/** The length of the last whole bar of n numbered beats: the one before their last
    downbeat; 0 with fewer than two downbeats. */
int32_t wholeBarLength(const PendrelBeat* beats, std::size_t n)
{
    std::size_t last = n;
    for (std::size_t i = n; i-- > 0;)
    {
        if (!isDownbeat(beats[i]))
            continue;
        if (last < n)
            return beats[last - 1].beatsInBar;
        last = i;
    }
    return 0;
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
    std::vector<std::size_t> partStarts{0};
    for (const float t : beatTimes)
    {
        if (!beats.empty() && t - beats.back().time > barRestartGapSeconds)
        {
            partStarts.push_back(beats.size());
            counter = 0;
        }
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
    if (beats.empty())
        return;
    partStarts.push_back(beats.size());

    const std::size_t numParts = partStarts.size() - 1;
    for (std::size_t p = 0; p < numParts; ++p)
        numberBeatsInBars(beats.data() + partStarts[p], partStarts[p + 1] - partStarts[p]);

    // A part with fewer than two downbeats holds no whole bar: the gap cuts its one
    // bar short as the end of the audio does, or it is shorter than a bar. When
    // another part holds a whole bar, such a part takes the length of the nearest
    // one before it (or, leading the file, after it): its bar is evened out to that
    // length unless it counted more, and the beats before its downbeat, or all of
    // them without one, close a bar of that length as pickups do.
    std::vector<int32_t> wholeBar(numParts, 0);
    for (std::size_t p = 0; p < numParts; ++p)
        wholeBar[p] =
            wholeBarLength(beats.data() + partStarts[p], partStarts[p + 1] - partStarts[p]);
    for (std::size_t p = 0; p < numParts; ++p)
    {
        if (wholeBar[p] != 0)
            continue;
        int32_t length = 0;
        for (std::size_t q = p; q-- > 0 && length == 0;)
            length = wholeBar[q];
        for (std::size_t q = p + 1; q < numParts && length == 0; ++q)
            length = wholeBar[q];
        if (length == 0)
            continue;
        PendrelBeat* part = beats.data() + partStarts[p];
        const std::size_t n = partStarts[p + 1] - partStarts[p];
        std::size_t downbeat = 0;
        while (downbeat < n && !isDownbeat(part[downbeat]))
            ++downbeat;
        if (downbeat < n && part[downbeat].beatsInBar < length)
            for (std::size_t i = downbeat; i < n; ++i)
                part[i].beatsInBar = length;
        leadInto(part, downbeat, downbeat < n ? part[downbeat].beatsInBar : length);
    }
}

void numberBeatsInBars(std::vector<PendrelBeat>& beats)
{
    numberBeatsInBars(beats.data(), beats.size());
}

void numberBeatsInBars(PendrelBeat* beats, std::size_t n)
{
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
    if (firstDownbeat > 0)
        leadInto(beats, firstDownbeat, firstDownbeat < n ? beats[firstDownbeat].beatsInBar : 0);
}

} // namespace orvale
