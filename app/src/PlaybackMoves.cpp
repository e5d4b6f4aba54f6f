#include "PlaybackMoves.h"

#include "JumpTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

JumpChoice chooseNextPartnerJump(double nowSeconds, const std::vector<float>& jumpTimes,
                                 const std::vector<int>& jumpTargets,
                                 const std::vector<float>& beatTimes)
{
    // Without beats the analysis produced no sections (or none ran), and the
    // section analyser behind the lists has nothing to answer with.
    if (beatTimes.empty())
        return {};

    const size_t count = std::min(jumpTimes.size(), jumpTargets.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (double(jumpTimes[i]) <= nowSeconds + minimumJumpLead)
            continue;
        const int target = jumpTargets[i];
        if (target < 0 || size_t(target) >= beatTimes.size())
            continue;
        return {JumpChoice::Kind::jump, double(jumpTimes[i]), beatTimes[size_t(target)]};
    }
    return {JumpChoice::Kind::toStart, 0.0, 0.0f};
}

JumpChoice chooseClickJump(double nowSeconds, double clickedSeconds,
                           const std::vector<orvale::PendrelBeat>& beats,
                           const std::function<float(float, float)>& bestMatchTime)
{
    if (beats.empty() || !std::isfinite(nowSeconds) || !std::isfinite(clickedSeconds))
        return {};

    // The analyser chooses a match for the beat after the time it is asked
    // with; the jump happens at that very beat, so the match is heard in its
    // place and the bar goes on. It must lie far enough ahead for the audio
    // thread to reach it after the request.
    const auto ahead = std::find_if(beats.begin(), beats.end(),
                                    [&](const orvale::PendrelBeat& b)
                                    { return double(b.time) > nowSeconds + minimumJumpLead; });
    if (ahead == beats.end())
        return {};
    const int replaced = int(ahead - beats.begin());

    const float clicked = float(clickedSeconds);
    const auto matchOf = [&](int beat)
    { return beatAtTime(beats, bestMatchTime(timeToAskFor(beats, beat), clicked)); };
    const int match = matchOf(replaced);
    if (match < 0)
        return {};
    // A beat lies in the range searched for the replaced beat when a click on it
    // finds the same match there.
    const float askReplaced = timeToAskFor(beats, replaced);
    const auto inSearchedRange = [&](int beat)
    { return beatAtTime(beats, bestMatchTime(askReplaced, timeToAskFor(beats, beat))) == match; };

    const int target = chooseLandingBeat(beats, replaced, matchOf, inSearchedRange);
    return {JumpChoice::Kind::jump, double(beats[size_t(replaced)].time),
            beats[size_t(target)].time};
}

double previousCueSeconds(double nowSeconds, const std::vector<KestomarResultEntry>& cues)
{
    // The last cue strictly before now, searched from the end.
    auto current = cues.rend();
    for (auto it = cues.rbegin(); it != cues.rend(); ++it)
        if (double(it->time) < nowSeconds)
        {
            current = it;
            break;
        }
    if (current == cues.rend())
        return 0.0;

    if (nowSeconds >= double(current->time) + cueBackGrace)
        return current->time;

    // Within the grace time: the last cue strictly before the current one, so
    // cues at one time are skipped together.
    for (auto it = current; it != cues.rend(); ++it)
        if (it->time < current->time)
            return it->time;
    return 0.0;
}

double nextCueSeconds(double nowSeconds, const std::vector<KestomarResultEntry>& cues)
{
    for (const auto& cue : cues)
        if (double(cue.time) > nowSeconds)
            return cue.time;
    return 0.0;
}
