#pragma once

#include "Resample/CResampleBase.h"

/** The classic resampler on float samples: the one the system creates, one
    instance per channel, through orvale::Resampler. */
class CResampleFloat : public CResampleBase
{
public:
    /** Interpolator length L (1 to 120), largest block, interleaved channels. */
    CResampleFloat(int interpolatorLength, int maxBlockFrames, int numChannels);
    ~CResampleFloat() override;

    int init() override;
    void deinit() override;

    /** The one-sided filter table (256 L entries), null before init(). */
    const float* getFilterTable() const noexcept { return filterTable; }

protected:
    void buildFilter(int count) override;
    void interpolate(void* output, int outputCount, double startPosition, double positionStep,
                     int phaseStep, float gain) override;
    double positionStepFor(float ratio) const override;

private:
    float* filterTable = nullptr;
    float* filterDiff = nullptr; ///< filterDiff[k] = filterTable[k + 1] - filterTable[k]; last 0
};
