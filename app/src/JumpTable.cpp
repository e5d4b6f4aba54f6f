#include "JumpTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace
{
bool hasPlaceInBar(const orvale::PendrelBeat& beat)
{
    return beat.beatsInBar > 0 && beat.beatInBar >= 1 && beat.beatInBar <= beat.beatsInBar;
}
} // namespace

float timeToAskFor(const std::vector<orvale::PendrelBeat>& beats, int beat)
{
    // The largest float below the beat's time: the first beat after it is this
    // beat (for increasing times), whatever the spacing of the beats.
    return std::nextafter(beats[size_t(beat)].time, -std::numeric_limits<float>::infinity());
}

int beatAtTime(const std::vector<orvale::PendrelBeat>& beats, float seconds)
{
    const auto at =
        std::lower_bound(beats.begin(), beats.end(), seconds,
                         [](const orvale::PendrelBeat& b, float t) { return b.time < t; });
    return at != beats.end() && at->time == seconds ? int(at - beats.begin()) : -1;
}

bool keepsPlaceInBar(const std::vector<orvale::PendrelBeat>& beats, int a, int b)
{
    const auto& x = beats[size_t(a)];
    const auto& y = beats[size_t(b)];
    return hasPlaceInBar(x) && hasPlaceInBar(y) && x.beatInBar == y.beatInBar &&
           x.beatsInBar == y.beatsInBar;
}

int chooseLandingBeat(const std::vector<orvale::PendrelBeat>& beats, int from,
                      const std::function<int(int)>& matchOf,
                      const std::function<bool(int)>& mayLand)
{
    const int count = int(beats.size());
    const auto names = [count](int beat) { return beat >= 0 && beat < count; };
    const int match = matchOf(from);
    if (!names(match))
        return -1;
    // The match itself where it keeps the place, or where there is no place to keep.
    if (!hasPlaceInBar(beats[size_t(from)]) || keepsPlaceInBar(beats, from, match))
        return match;

    // Candidates and their votes: where beat `from` lands if the passage around
    // it goes on as each neighbour matched, and the match's own neighbours
    // without a vote.
    std::vector<std::pair<int, int>> votes;
    const auto vote = [&](int candidate, int weight)
    {
        if (!names(candidate) || candidate == from)
            return;
        for (auto& v : votes)
            if (v.first == candidate)
            {
                v.second += weight;
                return;
            }
        votes.emplace_back(candidate, weight);
    };
    // One bar either side; a bar longer than any the tracker makes counts as
    // its longest, so a bad bar length costs nothing.
    constexpr int longestBar = 16;
    const int reach = std::min(beats[size_t(from)].beatsInBar, longestBar);
    for (int j = std::max(0, from - reach); j <= std::min(count - 1, from + reach); ++j)
    {
        const int m = j == from ? match : matchOf(j);
        if (names(m))
            vote(m + (from - j), 1);
    }
    vote(match - 1, 0);
    vote(match + 1, 0);

    // The candidate at the place with the most votes, on a tie the one nearest
    // to the match, then the earlier.
    int best = -1;
    int bestVotes = -1;
    for (const auto& [candidate, n] : votes)
    {
        if (!keepsPlaceInBar(beats, from, candidate) || !mayLand(candidate))
            continue;
        const int distance = std::abs(candidate - match);
        const int bestDistance = std::abs(best - match);
        if (n > bestVotes || (n == bestVotes && (distance < bestDistance ||
                                                 (distance == bestDistance && candidate < best))))
        {
            best = candidate;
            bestVotes = n;
        }
    }
    return best >= 0 ? best : match;
}

JumpTable buildJumpTable(const std::vector<orvale::PendrelBeat>& beats, int beatPhase,
                         const std::function<float(float)>& similarBeatAt)
{
    JumpTable table;
    const int count = (int)beats.size();
    if (count < 2)
        return table;

    // Every beat's own similar beat, asked once: the vote reads them all.
    std::vector<int> similar((size_t)count, -1);
    for (int k = 0; k < count; ++k)
    {
        const float answer = similarBeatAt(timeToAskFor(beats, k));
        if (answer >= 0.0f && answer < (float)count)
            similar[(size_t)k] = (int)answer;
    }
    const auto matchOf = [&similar](int beat) { return similar[(size_t)beat]; };
    const auto anywhere = [](int) { return true; };

    // A non-negative remainder, so that the phase -1 of a plain beat analysis
    // starts the jump times at beat 1.
    const int offset = ((beatPhase % 2) + 2) % 2;
    table.times.reserve((size_t)count / 2);
    table.targets.reserve((size_t)count / 2);
    for (int i = 0; i < count / 2; ++i)
    {
        const int k = 2 * i + offset;
        const int target = chooseLandingBeat(beats, k, matchOf, anywhere);
        if (target < 0)
            continue;
        table.times.push_back(beats[(size_t)k].time);
        table.targets.push_back(target);
    }
    return table;
}
