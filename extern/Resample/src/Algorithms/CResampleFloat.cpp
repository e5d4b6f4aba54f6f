#include "Resample/CResampleFloat.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include "PolyphaseWalk.h"

#include <cstddef>

namespace
{
/** One half of the filter: the taps from x[firstTap] on, tapStep elements
    apart, while the table position h (128 sub-steps per entry, read with
    linear interpolation) stays below limit. */
float halfSum(const float* table, const float* diff, const float* x, std::ptrdiff_t firstTap,
              std::ptrdiff_t tapStep, int h, int limit, int phaseStep)
{
    float sum = 0.f;
    for (std::ptrdiff_t tap = firstTap; h < limit; h += phaseStep, tap += tapStep)
    {
        const int index = h >> 7;
        const float coefficient =
            table[index] + static_cast<float>(h & 127) * 0.0078125f * diff[index];
        sum += coefficient * x[tap];
    }
    return sum;
}
} // namespace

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
    const std::ptrdiff_t stride = numChannels;
    const int leftLimit = 128 * filterLength;
    // The right half stops one table entry earlier: its first tap is never the
    // centre frame, which the left half has taken.
    const int rightLimit = leftLimit - 128;
    float* out = static_cast<float*>(output);
    forEachOutputSample(static_cast<const float*>(historyAlloc) + historyOffset, stride,
                        outputCount, startPosition, positionStep, phaseStep,
                        [&](const float* x, int leftStart, int rightStart, std::ptrdiff_t at)
                        {
                            const float left = halfSum(filterTable, filterDiff, x, 0, -stride,
                                                       leftStart, leftLimit, phaseStep);
                            const float right = halfSum(filterTable, filterDiff, x, stride, stride,
                                                        rightStart, rightLimit, phaseStep);
                            out[at] = (right + left) * gain;
                        });
}
