#include "PendrelParameters.h"

#include <cmath>

namespace orvale
{

int pendrelNumTempi(float minBpm, float maxBpm) noexcept
{
    // Written so that NaN and a range that is not positive give 0.
    if (!(minBpm > 0.0f && maxBpm > minBpm) || !std::isfinite(maxBpm))
        return 0;
    constexpr double frameMs = 10.0;
    const double longest = std::ceil(static_cast<float>(60000.0 / (minBpm * frameMs)));
    const double shortest = std::floor(static_cast<float>(60000.0 / (maxBpm * frameMs)));
    if (shortest < 1.0)
        return 0;
    return static_cast<int>(longest - shortest) + 1;
}

} // namespace orvale
