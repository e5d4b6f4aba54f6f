#include "Resample/CResampleInt.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
    const std::int16_t* frame0 = static_cast<const std::int16_t*>(historyAlloc) + historyOffset;
    std::int16_t* out = static_cast<std::int16_t*>(output);
    const std::ptrdiff_t stride = numChannels;
    const int leftLimit = 128 * filterLength;
    const int rightLimit = leftLimit - 128;
    const std::int64_t gainQ15 = static_cast<std::int64_t>(gain * 32768.f);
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
            const std::int16_t* x = frame0 + centre * stride + c;

            std::int64_t left = 0;
            std::ptrdiff_t tap = 0;
            for (int h = leftStart; h < leftLimit; h += phaseStep, tap += stride)
            {
                const int index = h >> 7;
                const int coefficient = filterTable[index] + ((filterDiff[index] * (h & 127)) >> 7);
                left += (static_cast<std::int64_t>(coefficient) * x[-tap]) >> 8;
            }

            std::int64_t right = 0;
            tap = stride;
            for (int h = rightStart; h < rightLimit; h += phaseStep, tap += stride)
            {
                const int index = h >> 7;
                const int coefficient = filterTable[index] + ((filterDiff[index] * (h & 127)) >> 7);
                right += (static_cast<std::int64_t>(coefficient) * x[tap]) >> 8;
            }

            const std::int32_t sum =
                static_cast<std::int32_t>(left) + static_cast<std::int32_t>(right);
            const std::int64_t value = (static_cast<std::int64_t>(sum >> 7) * gainQ15) >> 15;
            // Saturate rather than wrap: a full-scale input with filter overshoot
            // must not flip sign.
            out[k * stride + c] =
                static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
        }
        position += positionStep;
    }
}
