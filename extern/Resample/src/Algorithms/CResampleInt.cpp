#include "Resample/CResampleInt.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include "PolyphaseWalk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
/** One half of the filter in Q15: the taps from x[firstTap] on, tapStep
    elements apart, while the table position h (128 sub-steps per entry, read
    with linear interpolation) stays below limit. Each product drops 8 bits so
    that the sum keeps headroom. */
std::int64_t halfSum(const std::int16_t* table, const std::int16_t* diff, const std::int16_t* x,
                     std::ptrdiff_t firstTap, std::ptrdiff_t tapStep, int h, int limit,
                     int phaseStep)
{
    std::int64_t sum = 0;
    for (std::ptrdiff_t tap = firstTap; h < limit; h += phaseStep, tap += tapStep)
    {
        const int index = h >> 7;
        const int coefficient = table[index] + ((diff[index] * (h & 127)) >> 7);
        sum += (static_cast<std::int64_t>(coefficient) * x[tap]) >> 8;
    }
    return sum;
}
} // namespace

CResampleInt::CResampleInt(int length, int maxBlock, int channels)
    : CResampleBase(length, maxBlock, channels, sizeof(std::int16_t))
{
}

CResampleInt::~CResampleInt()
{
    deinit();
}

int CResampleInt::init()
{
    deinit();
    allocateHistory();
    const std::size_t tableBytes = static_cast<std::size_t>(filterLength) * sizeof(std::int16_t);
    filterTable = static_cast<std::int16_t*>(allocateAligned(tableBytes, 32));
    filterDiff = static_cast<std::int16_t*>(allocateAligned(tableBytes, 32));
    allocateStaging();
    buildFilter(filterLength);
    return vectorLibOk;
}

void CResampleInt::deinit()
{
    freeAligned(filterTable);
    freeAligned(filterDiff);
    filterTable = nullptr;
    filterDiff = nullptr;
    releaseHistory();
    releaseStaging();
}

void CResampleInt::buildFilter(int count)
{
    filterTable[0] = static_cast<std::int16_t>(static_cast<int>(cutoff * 32767.f));
    for (int i = 1; i < count; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(phasesPerZeroCrossing);
        filterTable[i] = static_cast<std::int16_t>(
            std::lrint(kaiserWindow(i, count) * (sincKernel(x) * 32767.f)));
        filterDiff[i - 1] = static_cast<std::int16_t>(filterTable[i] - filterTable[i - 1]);
    }
    filterDiff[count - 1] = 0;
}

double CResampleInt::positionStepFor(float ratio) const
{
    return 1.0 / static_cast<double>(ratio);
}

void CResampleInt::interpolate(void* output, int outputCount, double startPosition,
                               double positionStep, int phaseStep, float gain)
{
    const std::ptrdiff_t stride = numChannels;
    const int leftLimit = 128 * filterLength;
    // The right half stops one table entry earlier: its first tap is never the
    // centre frame, which the left half has taken.
    const int rightLimit = leftLimit - 128;
    const std::int64_t gainQ15 = static_cast<std::int64_t>(gain * 32768.f);
    std::int16_t* out = static_cast<std::int16_t*>(output);
    forEachOutputSample(
        static_cast<const std::int16_t*>(historyAlloc) + historyOffset, stride, outputCount,
        startPosition, positionStep, phaseStep,
        [&](const std::int16_t* x, int leftStart, int rightStart, std::ptrdiff_t at)
        {
            const std::int64_t left =
                halfSum(filterTable, filterDiff, x, 0, -stride, leftStart, leftLimit, phaseStep);
            const std::int64_t right = halfSum(filterTable, filterDiff, x, stride, stride,
                                               rightStart, rightLimit, phaseStep);
            const std::int32_t sum =
                static_cast<std::int32_t>(left) + static_cast<std::int32_t>(right);
            const std::int64_t value = (static_cast<std::int64_t>(sum >> 7) * gainQ15) >> 15;
            // Saturate rather than wrap: a full-scale input with filter overshoot
            // must not flip sign.
            out[at] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
        });
}
