#include "PendrelMaxProduct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)

namespace
{

inline __m128 productsAt(const float* values, const float* weights, int k) noexcept
{
    return _mm_mul_ps(_mm_loadu_ps(values + k), _mm_loadu_ps(weights + k));
}

} // namespace

int firstMaxProduct(const float* values, const float* weights, int n, float& best) noexcept
{
    if (n < 8)
        return firstMaxProductScan(values, weights, n, best);

    // The maximum, in two independent lanes of four so the max instructions
    // do not wait on each other. max is exact, so its order does not matter.
    __m128 top0 = productsAt(values, weights, 0);
    __m128 top1 = productsAt(values, weights, 4);
    int k = 8;
    for (; k + 8 <= n; k += 8)
    {
        top0 = _mm_max_ps(top0, productsAt(values, weights, k));
        top1 = _mm_max_ps(top1, productsAt(values, weights, k + 4));
    }
    if (k + 4 <= n)
    {
        top0 = _mm_max_ps(top0, productsAt(values, weights, k));
        k += 4;
    }
    top0 = _mm_max_ps(top0, top1);
    top0 = _mm_max_ps(top0, _mm_shuffle_ps(top0, top0, _MM_SHUFFLE(1, 0, 3, 2)));
    top0 = _mm_max_ps(top0, _mm_shuffle_ps(top0, top0, _MM_SHUFFLE(2, 3, 0, 1)));
    float top = _mm_cvtss_f32(top0);
    for (; k < n; ++k)
    {
        const float candidate = values[k] * weights[k];
        if (candidate > top)
            top = candidate;
    }

    // The first product equal to it; recomputed, so the same bits.
    const __m128 target = _mm_set1_ps(top);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const int mask = _mm_movemask_ps(_mm_cmpeq_ps(productsAt(values, weights, j), target));
        if (mask != 0)
        {
            best = top;
            return j + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
    for (; j < n; ++j)
    {
        if (values[j] * weights[j] == top)
        {
            best = top;
            return j;
        }
    }
    // Only reached with non-finite input; the scan's answer is the defined one.
    return firstMaxProductScan(values, weights, n, best);
}

#else

int firstMaxProduct(const float* values, const float* weights, int n, float& best) noexcept
{
    return firstMaxProductScan(values, weights, n, best);
}

#endif

} // namespace orvale
