#include "LevelKernels.h"

#include <immintrin.h>

// Compiled with AVX; only level 6 reaches it.
namespace orvale::levels::avx
{
namespace
{
#include "WrapPhaseKernel.h"

struct Ops8
{
    using Vec = __m256;
    static constexpr int width = 8;
    static Vec load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm256_storeu_ps(p, v); }
    static Vec set1(float x) { return _mm256_set1_ps(x); }
    static Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
    static Vec floor(Vec v) { return _mm256_floor_ps(v); }
};

struct Ops4
{
    using Vec = __m128;
    static constexpr int width = 4;
    static Vec load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec set1(float x) { return _mm_set1_ps(x); }
    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec floor(Vec v) { return _mm_floor_ps(v); }
};
} // namespace

void wrapPhase(float* out, const float* in, int n)
{
    int i = wrapphase::blocks<Ops8>(out, in, n);
    i += wrapphase::blocks<Ops4>(out + i, in + i, n - i);
    for (; i < n; ++i)
        wrapphase::single<Ops4>(out + i, in + i);
}
} // namespace orvale::levels::avx
