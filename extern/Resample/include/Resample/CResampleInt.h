#pragma once

#include "Resample/CResampleBase.h"

#include <cstdint>

/** The classic resampler on 16-bit samples with Q15 coefficients. Same design
    as CResampleFloat; samples passed to it are int16_t. Available from the
    factory (type 1); the system itself never creates one. */
class CResampleInt : public CResampleBase
{
public:
    CResampleInt(int interpolatorLength, int maxBlockFrames, int numChannels);
    ~CResampleInt() override;

    int init() override;
    void deinit() override;

protected:
    void buildFilter(int count) override;
    void interpolate(void* output, int outputCount, double startPosition, double positionStep,
                     int phaseStep, float gain) override;
    double positionStepFor(float ratio) const override;

private:
    std::int16_t* filterTable = nullptr;
    std::int16_t* filterDiff = nullptr;
};
