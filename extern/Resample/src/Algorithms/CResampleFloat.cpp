#include "Resample/CResampleFloat.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <cstddef>
#include <cstdint>

CResampleFloat::CResampleFloat(int length, int maxBlock, int channels)
    : CResampleBase(length, maxBlock, channels, sizeof(float))
{
}

CResampleFloat::~CResampleFloat()
{
    deinit();
}

int CResampleFloat::init()
{
    deinit();
    allocateHistory();
    // Twice the used length, as the tables have always been allocated; only the
    // first filterLength entries are read.
    const std::size_t tableBytes = 2 * static_cast<std::size_t>(filterLength) * sizeof(float);
    filterTable = static_cast<float*>(allocateAligned(tableBytes, 32));
    filterDiff = static_cast<float*>(allocateAligned(tableBytes, 32));
    allocateStaging();
    buildFilter(filterLength);
    return vectorLibOk;
}

void CResampleFloat::deinit()
{
    freeAligned(filterTable);
    freeAligned(filterDiff);
    filterTable = nullptr;
    filterDiff = nullptr;
    releaseHistory();
    releaseStaging();
}

void CResampleFloat::buildFilter(int count)
{
    filterTable[0] = cutoff;
    for (int i = 1; i < count; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(phasesPerZeroCrossing);
        filterTable[i] = kaiserWindow(i, count) * sincKernel(x);
        filterDiff[i - 1] = filterTable[i] - filterTable[i - 1];
    }
    filterDiff[count - 1] = 0.f;
}

double CResampleFloat::positionStepFor(float ratio) const
{
    // The reciprocal in single precision keeps every position a multiple of
    // 2^-23 frames, so the double-precision sums stay exact however a stream
    // is cut into blocks.
    return static_cast<double>(1.f / ratio);
}

void CResampleFloat::interpolate(void* output, int outputCount, double startPosition,
                                 double positionStep, int phaseStep, float gain)
{
    const float* frame0 = static_cast<const float*>(historyAlloc) + historyOffset;
    float* out = static_cast<float*>(output);
    const std::ptrdiff_t stride = numChannels;
    const int leftLimit = 128 * filterLength;
    // The right half stops one table entry earlier: its first tap is never the
    // centre frame, which the left half has taken.
    const int rightLimit = leftLimit - 128;
    double position = startPosition;

    for (int k = 0; k < outputCount; ++k)
    {
        const std::int64_t t = static_cast<std::int64_t>(position * 32768.0);
        const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(t >> 15);
        const int fraction = static_cast<int>(t & 32767);
        const int leftStart =
            static_cast<int>((static_cast<std::int64_t>(fraction) * phaseStep) >> 15);
        const int rightStart =
            fraction == 0
                ? phaseStep
                : static_cast<int>(
                      (static_cast<std::int64_t>((32768 - fraction) & 32767) * phaseStep) >> 15);

        for (std::ptrdiff_t c = 0; c < stride; ++c)
        {
            const float* x = frame0 + centre * stride + c;

            float left = 0.f;
            std::ptrdiff_t tap = 0;
            for (int h = leftStart; h < leftLimit; h += phaseStep, tap += stride)
            {
                const int index = h >> 7;
                const float coefficient = filterTable[index] + static_cast<float>(h & 127) *
                                                                   0.0078125f * filterDiff[index];
                left += coefficient * x[-tap];
            }

            float right = 0.f;
            tap = stride;
            for (int h = rightStart; h < rightLimit; h += phaseStep, tap += stride)
            {
                const int index = h >> 7;
                const float coefficient = filterTable[index] + static_cast<float>(h & 127) *
                                                                   0.0078125f * filterDiff[index];
                right += coefficient * x[tap];
            }

            out[k * stride + c] = (right + left) * gain;
        }
        position += positionStep;
    }
}
