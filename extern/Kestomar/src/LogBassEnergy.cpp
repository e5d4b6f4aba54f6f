#include "LogBassEnergy.h"

#include <cmath>

namespace orvkestomar
{

LogBassEnergy::LogBassEnergy(int bins, float sampleRateToUse)
    : CorvFeatureBase(bins, sampleRateToUse),
      lastBin(static_cast<int>(static_cast<float>(bins) * 80.0f / sampleRateToUse))
{
    // The band never reaches past the spectrum, whatever rate it is made for.
    if (lastBin > length - 1)
        lastBin = length - 1;
}

int LogBassEnergy::process(const float* input, int n)
{
    (void)n;
    result = 0.0f;
    if (lastBin < 0)
        return 0;
    float sum = 0.0f;
    for (int i = 0; i <= lastBin; ++i)
        sum += input[i];
    if (sum != 0.0f)
        result = 2.0f * (std::log(sum) * log10Factor);
    return 0;
}

int LogBassEnergy::getResult(float* out) const
{
    out[0] = result;
    return 0;
}

} // namespace orvkestomar
