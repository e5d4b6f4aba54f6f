#pragma once

#include "CorvFeatureBase.h"

namespace orvkestomar
{

/** The energy of the lowest spectral bins, as 2 x log10 of the sum of the
    magnitudes of bins 0 to bins x 80 / sampleRate (truncated): for 2048 bins
    at 11025 Hz, bins 0 to 14, about 0 to 37.7 Hz. The band is far below the
    80 Hz its formula suggests; stored feature data holds it as it is. A band
    without energy gives 0. One value. */
class LogBassEnergy final : public CorvFeatureBase
{
public:
    /** For spectra of bins magnitudes of a signal at sampleRate. */
    LogBassEnergy(int bins, float sampleRate);

    /** Takes the magnitudes; n is not needed (the band is fixed). */
    int process(const float* input, int n) override;
    int getNumOutputs() const override { return 1; }
    int getResult(float* out) const override;

    /** The highest bin of the band. */
    int getLastBin() const noexcept { return lastBin; }

private:
    float result = 0.0f;
    int lastBin;
};

} // namespace orvkestomar
