#include "PendrelDecoderKernels.h"
#include "PendrelDecoderKernelsImpl.h"

#include "VectorFft/CpuFeatures.h"

#include <emmintrin.h>

namespace orvale
{

int firstMaxProductScan(const float* values, const float* weights, int n, float& best) noexcept
{
    float top = values[0] * weights[0];
    int at = 0;
    for (int k = 1; k < n; ++k)
    {
        const float candidate = values[k] * weights[k];
        if (candidate > top)
        {
            top = candidate;
            at = k;
        }
    }
    best = top;
    return at;
}

namespace
{

struct Sse2Ops
{
    using Vec = __m128;
    static constexpr int width = 4;
    static Vec loadU(const float* p) noexcept { return _mm_loadu_ps(p); }
    static void storeU(float* p, Vec v) noexcept { _mm_storeu_ps(p, v); }
    static Vec add(Vec a, Vec b) noexcept { return _mm_add_ps(a, b); }
    static Vec mul(Vec a, Vec b) noexcept { return _mm_mul_ps(a, b); }
    static Vec set1(float x) noexcept { return _mm_set1_ps(x); }
    static Vec greater(Vec a, Vec b) noexcept { return _mm_cmpgt_ps(a, b); }
    static Vec select(Vec mask, Vec a, Vec b) noexcept
    {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }
    static Vec keepNormal(Vec v) noexcept
    {
        return _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(smallestNormalScore)), v);
    }
    static float sum(Vec v) noexcept
    {
        v = _mm_add_ps(v, _mm_movehl_ps(v, v));
        v = _mm_add_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_cvtss_f32(v);
    }
};

} // namespace

void maxProductColumnsSse2(const float* values, int numValues, const float* weights, int stride,
                           float* best, float* index) noexcept
{
    decoderkernels::maxProductColumnsKernel<Sse2Ops>(values, numValues, weights, stride, best,
                                                     index);
}

float scaleFlushSumSse2(const float* from, float factor, float* to, std::size_t n) noexcept
{
    return decoderkernels::scaleFlushSumKernel<Sse2Ops>(from, factor, to, n);
}

float scaleFlushSumScan(const float* from, float factor, float* to, std::size_t n) noexcept
{
    float total = 0.0f;
    for (std::size_t j = 0; j < n; ++j)
    {
        const float v = from[j] * factor;
        to[j] = v < smallestNormalScore ? 0.0f : v;
        total += to[j];
    }
    return total;
}

ScaleFlushSum chooseScaleFlushSum() noexcept
{
    return simdAvxUsable() == 1 ? scaleFlushSumAvx : scaleFlushSumSse2;
}

MaxProductColumns chooseMaxProductColumns() noexcept
{
    return simdAvxUsable() == 1 ? maxProductColumnsAvx : maxProductColumnsSse2;
}

} // namespace orvale
