/*
 * Measures the level of a time frame: process() squares a zero-padded copy in scratch, sums it and
 * keeps the logarithmic level for getResult().
 */
#include "RMS.h"

#include <cmath>
#include <cstring>

namespace orvkestomar
{

RMS::RMS(int frameLength, float sampleRateToUse)
    : CorvFeatureBase(frameLength > 0 ? frameLength : 0, sampleRateToUse)
{
    scratch.allocate(1, length);
}

int RMS::process(const float* input, int n)
{
    result = 0.0f;
    if (n > length)
        n = length;
    float* x = scratch.getRow(0);
    std::memset(x, 0, sizeof(float) * static_cast<size_t>(length));
    if (n <= 0)
        return 0;
    std::memcpy(x, input, sizeof(float) * static_cast<size_t>(n));

    // The zeros past n add nothing to the sum, and the mean below divides by n, not by the full
    // length.
    vectorOps().vecMulInPlace(x, x, length);
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
        sum += x[i];

    if (sum != 0.0f)
        result = 10.0f * (std::log(std::sqrt(sum * (1.0f / static_cast<float>(n)))) * log10Factor);
    return 0;
}

int RMS::getResult(float* out) const
{
    out[0] = result;
    return 0;
}

} // namespace orvkestomar
