#pragma once

#include "CTBuffer.h"
#include "CorvFeatureBase.h"

namespace orvkestomar
{

/** The level of a frame of time samples, in "dB" as 10 x log10 of the RMS
    amplitude (so half the usual decibel scale, a definition stored feature data
    relies on); a silent frame gives 0, not minus infinity. One value. */
class RMS final : public CorvFeatureBase
{
public:
    /** For frames of frameLength samples. */
    RMS(int frameLength, float sampleRate);

    /** Levels the first n samples (n at most the frame length). */
    int process(const float* input, int n) override;
    int getNumOutputs() const override { return 1; }
    int getResult(float* out) const override;

private:
    float result = 0.0f;
    CTBuffer<float> scratch;
};

} // namespace orvkestomar
