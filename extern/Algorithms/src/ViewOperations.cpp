/*
 * Carries out bulk float operations on views, partly through the vector-operation table and partly
 * with plain loops and memory moves. The functions keep no state of their own. Those that use the
 * table leave empty views out and narrow the count through countOf first. Size mismatches are
 * caught by asserts alone, so a release build relies on the caller.
 */
#include "Algorithms/ViewOperations.h"

#include "VectorFft/ComplexMagnitude.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvale
{

namespace
{
/** The table's count for a view. */
int countOf(std::uint64_t n) noexcept
{
    assert(n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()));
    return static_cast<int>(n);
}
} // namespace

void add(VectorView<float> dst, VectorView<const float> src) noexcept
{
    assert(src.size() >= dst.size());
    if (!dst.empty())
        vectorOps().vecAddInPlace(dst.data(), src.data(), countOf(dst.size()));
}

void multiply(VectorView<float> x, float c) noexcept
{
    if (!x.empty())
        vectorOps().vecMulScalar(x.data(), c, countOf(x.size()));
}

void multiplyElementwise(VectorView<float> dst, VectorView<const float> src) noexcept
{
    assert(src.size() >= dst.size());
    if (!dst.empty())
        vectorOps().vecMulInPlace(dst.data(), src.data(), countOf(dst.size()));
}

void expInPlace(VectorView<float> x) noexcept
{
    if (!x.empty())
        vectorOps().vecExpInPlace(x.data(), countOf(x.size()));
}

float dotProduct(VectorView<const float> a, VectorView<const float> b) noexcept
{
    assert(b.size() >= a.size());
    // Stays the result when a is empty and the table is not called.
    float result = 0.0f;
    if (!a.empty())
        vectorOps().vecDot(a.data(), b.data(), &result, countOf(a.size()));
    return result;
}

float rms(VectorView<const float> x) noexcept
{
    float result = 0.0f;
    if (!x.empty())
        vectorOps().vecRms(x.data(), &result, countOf(x.size()));
    return result;
}

std::int64_t argMax(VectorView<float> x) noexcept
{
    // 0 is a valid index, so an empty view needs a value outside the range.
    if (x.empty())
        return -1;
    float largest = 0.0f;
    int index = 0;
    vectorOps().vecMaxWithIndex(x.data(), &largest, &index, countOf(x.size()));
    return index;
}

void magnitude(ComplexVectorView<const float> src, VectorView<float> dst) noexcept
{
    assert(dst.size() >= src.getNumBins());
    assert(src.getOffset() + src.getNumBins() <= src.getLength());
    // The offset counts bins of two floats each, hence the factor 2.
    if (src.getNumBins() > 0)
        simdMagnitudeDispatch(src.getData() + 2 * src.getOffset(), dst.data(),
                              countOf(src.getNumBins()));
}

void copy(VectorView<float> dst, VectorView<const float> src) noexcept
{
    assert(dst.size() >= src.size());
    // An empty view may hold a null pointer, which memmove must not be given even for zero bytes.
    if (!src.empty())
        std::memmove(dst.data(), src.data(), src.size() * sizeof(float));
}

void fill(VectorView<float> x, float value) noexcept
{
    std::fill(x.begin(), x.end(), value);
}

void clear(VectorView<float> x) noexcept
{
    std::fill(x.begin(), x.end(), 0.0f);
}

void linspace(VectorView<float> x, float start, float end, bool endpoint) noexcept
{
    const std::uint64_t n = x.size();
    if (n == 0)
        return;
    // One point with the end point included would divide by zero; the ramp
    // of one point is its start.
    if (n == 1 && endpoint)
    {
        x[0] = start;
        return;
    }
    // From 0 to 1 with five elements, the step is 1 / 4 with the end point (last element 1) and 1
    // / 5 without it (last element 0.8).
    const float divisor = static_cast<float>(endpoint ? n - 1 : n);
    const float step = (end - start) / divisor;
    // Each value is computed from its index, so rounding errors do not build up along the ramp.
    for (std::uint64_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(i) * step + start;
}

void pushBack(VectorView<float> dst, VectorView<const float> src) noexcept
{
    const std::uint64_t h = src.size();
    const std::uint64_t m = dst.size();
    assert(h <= m);
    // The shift has to precede the write at the end, which would otherwise overwrite samples still
    // to be moved. With dst 1 2 3 4 5 and src 8 9, the shift brings 3 4 5 to the front and the
    // result is 3 4 5 8 9. Equal sizes leave nothing to shift.
    if (h < m)
        std::memmove(dst.data(), dst.data() + h, (m - h) * sizeof(float));
    if (h > 0)
        std::memmove(dst.data() + (m - h), src.data(), h * sizeof(float));
}

float sum(VectorView<const float> x) noexcept
{
    float total = 0.0f;
    for (const float v : x)
        total += v;
    return total;
}

float sumAbs(const float* x, std::int32_t count) noexcept
{
    double total = 0.0;
    for (std::int32_t i = 0; i < count; ++i)
        total += std::fabs(static_cast<double>(x[i]));
    return static_cast<float>(total);
}

void normaliseL1(VectorView<float> x) noexcept
{
    // Signs survive, as the total is of absolute values: {1, -3} has total 4 and becomes {0.25,
    // -0.75}.
    const float total = sumAbs(x.data(), countOf(x.size()));
    multiply(x, 1.0f / total);
}

void unpackSpectrum(float* firstBin, float* firstBinImag, const float* packed,
                    std::int32_t numBins) noexcept
{
    assert(numBins >= 2 && firstBinImag == firstBin + 1);
    if (numBins < 2)
        return;
    // The packed form has two floats fewer than the output. For N = 8, numBins is 5 and last is 8:
    // floats 0 to 7 arrive packed, and floats 8 and 9 are the added Nyquist bin.
    const std::size_t last = 2 * static_cast<std::size_t>(numBins - 1);
    if (packed != firstBin)
        std::memmove(firstBin, packed, last * sizeof(float));
    // Must run before bin 0's imaginary part is zeroed, or the Nyquist value would be lost.
    firstBin[last] = *firstBinImag; // the Nyquist value sat where bin 0's imaginary part goes
    firstBin[last + 1] = 0.0f;
    *firstBinImag = 0.0f;
}

} // namespace orvale
