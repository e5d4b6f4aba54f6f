#include "PendrelParameters.h"

#include <algorithm>
#include <cmath>

namespace orvale
{

int pendrelNumTempi(float minBpm, float maxBpm) noexcept
{
    constexpr float maxNumTempi = 50.0f;
    const float range = maxBpm - minBpm;
    if (!(range > 0.0f)) // also NaN
        return 0;
    return static_cast<int>(std::min(std::round(range), maxNumTempi)); // halves away from 0
}

} // namespace orvale
