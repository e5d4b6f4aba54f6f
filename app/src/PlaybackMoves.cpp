#include "PlaybackMoves.h"

#include <algorithm>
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
