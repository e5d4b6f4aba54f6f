/*
 * Builds the signed, tapered window laid over beat distances, measures the distance between two
 * feature rows, and picks a bar phase from a novelty curve. The three functions share no state and
 * do not call each other. Bad sizes, widths and bar lengths throw before any output or input is
 * touched.
 */
#include "KestomarNovelty.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace orvkestomar
{

namespace
{
/** e in single precision, raised with powf: the taper values stored feature
    analyses were made with. */
constexpr float eulerFloat = 2.7182817f;
} // namespace

void makeCheckerboardKernel(CTBuffer<float>& out, int size, float width)
{
    if (size < 2)
        throw std::invalid_argument("checkerboard kernel: size must be at least 2");
    if (!std::isfinite(width))
        throw std::invalid_argument("checkerboard kernel: width must be finite");

    const int half = size / 2;
    std::vector<float> taper(static_cast<size_t>(size));
    for (int i = 0; i < half; ++i)
    {
        // For size 4 and width 2, a is -2 and then -1, giving tapers of about 0.135 and 0.607.
        const float a = static_cast<float>(i - half) * width / static_cast<float>(half);
        taper[static_cast<size_t>(i)] = std::pow(eulerFloat, -0.5f * a * a);
    }
    // With an odd size the middle index mirrors onto itself, so its taper keeps the vector's
    // initial 0.
    for (int i = half; i < size; ++i)
        taper[static_cast<size_t>(i)] = taper[static_cast<size_t>(size - 1 - i)];

    out.allocate(size, size);
    for (int x = 0; x < size; ++x)
    {
        const bool xUpper = static_cast<float>(x) / static_cast<float>(size) >= 0.5f;
        float* row = out.getRow(x);
        for (int y = 0; y < size; ++y)
        {
            const bool yUpper = static_cast<float>(y) / static_cast<float>(size) >= 0.5f;
            const float sign = xUpper == yUpper ? 1.0f : -1.0f;
            row[y] = taper[static_cast<size_t>(x)] * taper[static_cast<size_t>(y)] * sign;
        }
    }
}

float cosineDistance(const float* a, const float* b, int n) noexcept
{
    float dot = 0.0f;
    float sumA = 0.0f;
    float sumB = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        dot += a[i] * b[i];
        sumA += a[i] * a[i];
        sumB += b[i] * b[i];
    }
    const float product = std::sqrt(sumA) * std::sqrt(sumB);
    // Also reached when n <= 0; without this exit the division would be 0 / 0.
    if (product == 0.0f)
        return 0.5f;
    return 1.0f - dot / product;
}

int estimateBeatPhase(const FeatureMatrix& novelty, int beatsPerBar)
{
    if (beatsPerBar < 1)
        throw std::invalid_argument("beat phase: beatsPerBar must be at least 1");

    const int count = novelty.getCount();
    const float* values = novelty.getCount() > 0 ? novelty.getRow(0) : nullptr;
    int bestOffset = 0;
    float best = 0.0f;
    for (int offset = 0; offset < beatsPerBar; ++offset)
    {
        // The last bar is left out, as the phase search always has.
        float sum = 0.0f;
        // With 10 values and 4 beats per bar, k takes 0 and 1, so offset 3 reads indices 3 and 7.
        // With no rows the loop ends at once and the null pointer is not read.
        for (int k = 0; static_cast<long long>(k) * beatsPerBar < count - beatsPerBar; ++k)
            sum += values[offset + k * beatsPerBar];
        // Taking offset 0 unconditionally lets a negative sum win.
        if (offset == 0 || sum > best)
        {
            best = sum;
            bestOffset = offset;
        }
    }
    return bestOffset;
}

} // namespace orvkestomar
