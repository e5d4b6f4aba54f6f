#include "JumpTable.h"

#include <algorithm>
#include <cmath>

JumpTable buildJumpTable(const std::vector<float>& beatTimes, int beatPhase,
                         const std::function<float(float)>& similarBeatAt)
{
    JumpTable table;
    const int count = (int)beatTimes.size();
    if (count < 2)
        return table;

    // A non-negative remainder, so that the phase -1 of a plain beat analysis
    // starts the jump times at beat 1.
    const int offset = ((beatPhase % 2) + 2) % 2;
    const float latest = *std::max_element(beatTimes.begin(), beatTimes.end());

    table.times.reserve((size_t)count / 2);
    table.targets.reserve((size_t)count / 2);
    for (int i = 0; i < count / 2; ++i)
    {
        const float t = beatTimes[(size_t)(2 * i + offset)];
        // No beat after t: the analyser would answer for beat 0 instead.
        if (!(t < latest))
            continue;
        const float similar = similarBeatAt(t);
        if (!(similar >= 0.0f && similar < (float)count))
            continue;
        table.times.push_back(t);
        table.targets.push_back((int)similar);
    }
    return table;
}
