/*
 * Checks decoder settings before anything is built from them and counts the beat intervals a tempo
 * range spans. The checks run in a fixed order and stop at the first failure, so a caller learns
 * of one fault at a time. Later checks lean on earlier ones: the interval count is taken only once
 * both tempo bounds have passed.
 */
#include "PendrelParameters.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace orvale
{

namespace
{
// The decoder needs a tempo change to choose from.
constexpr int fewestTempi = 2;

// The stream's default six significant digits apply, so a value just outside a limit can print as
// the limit itself.
std::string fault(const char* name, float value, const char* allowed)
{
    std::ostringstream text;
    text << name << " is " << value << "; it must be " << allowed;
    return text.str();
}
} // namespace

int pendrelNumTempi(float minBpm, float maxBpm) noexcept
{
    // Written so that NaN and a range that is not positive give 0.
    if (!(minBpm > 0.0f && maxBpm > minBpm) || !std::isfinite(maxBpm))
        return 0;
    constexpr double frameMs = 10.0;
    // The slowest tempo gives the longest interval: 60 BPM is 60000 / 600 = 100 frames and 240 BPM
    // is 25. Rounding to float first lets a quotient a hair off a whole number settle on it, so
    // ceil and floor do not add a stray interval.
    const double longest = std::ceil(static_cast<float>(60000.0 / (minBpm * frameMs)));
    const double shortest = std::floor(static_cast<float>(60000.0 / (maxBpm * frameMs)));
    // Tempi well above 6000 BPM have beats shorter than one frame, which the grid cannot hold.
    if (shortest < 1.0)
        return 0;
    // Both ends count, so 100 down to 25 makes 76.
    return static_cast<int>(longest - shortest) + 1;
}

std::string findPendrelParameterFault(const PendrelParameters& p)
{
    // Every test is written so that NaN fails it.
    if (!(p.minBpm >= pendrelLowestBpm && p.minBpm < pendrelHighestBpm))
        return fault("minBpm", p.minBpm, "at least 50 and below 250");
    if (!(p.maxBpm > p.minBpm && p.maxBpm <= pendrelHighestBpm))
        return fault("maxBpm", p.maxBpm, "above minBpm and at most 250");
    if (pendrelNumTempi(p.minBpm, p.maxBpm) < fewestTempi)
    {
        std::ostringstream text;
        text << "the tempo range " << p.minBpm << " to " << p.maxBpm
             << " BPM holds fewer than two beat intervals; it must be wider";
        return text.str();
    }
    if (p.beatsPerBar.empty())
        return "beatsPerBar is empty; it must hold at least one bar length";
    for (const std::int64_t bar : p.beatsPerBar)
        if (bar < 1 || bar > pendrelLongestBar)
            return "beatsPerBar holds " + std::to_string(bar) + "; bar lengths must be 1 to 10";
    // Sorting a copy leaves the caller's order alone and brings equal lengths together, as
    // adjacent_find compares only neighbours: {4, 3, 4} becomes {3, 4, 4}.
    std::vector<std::int64_t> sorted = p.beatsPerBar;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return "beatsPerBar repeats a bar length; each may be given once";
    // Below 0 a tempo change would weigh more than keeping the tempo, and the weights
    // grow without bound.
    if (!(p.transitionLambda >= 0.0f && std::isfinite(p.transitionLambda)))
        return fault("transitionLambda", p.transitionLambda, "a finite number of 0 or more");
    if (!(p.meterStayProbability >= 0.0f && p.meterStayProbability <= 1.0f))
        return fault("meterStayProbability", p.meterStayProbability, "a probability, 0 to 1");
    // The observation model divides by this minus 1, so exactly 1 would divide by zero.
    if (!(p.observationLambda > 1.0f && std::isfinite(p.observationLambda)))
        return fault("observationLambda", p.observationLambda, "a finite number above 1");
    // At 0 both powers in the observation model's split would be 1, giving beat and downbeat the
    // whole sum each.
    if (!(p.downbeatContrast > 0.0f && std::isfinite(p.downbeatContrast)))
        return fault("downbeatContrast", p.downbeatContrast, "a finite number above 0");
    return {};
}

} // namespace orvale
