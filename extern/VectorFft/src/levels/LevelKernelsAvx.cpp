/*
 * Instantiates the shared phase-wrap kernel at two vector widths, with the AVX rounding
 * instruction as its floor.
 */
#include "LevelKernels.h"

#include <SimdLanes/Float128.h>
#include <SimdLanes/Float256.h>

#include <immintrin.h>

// Compiled with AVX; only level 6 reaches it.
namespace orvale::levels::avx
{
namespace
{
#include "WrapPhaseKernel.h"

// Local to this file, so the lane templates instantiated here stay distinct types from those of
// other builds.
struct BuildTag
{
};

struct Ops8 : simd::lanes::Float256<BuildTag>
{
    static Vec floor(Vec v) { return _mm256_floor_ps(v); }
};

struct Ops4 : simd::lanes::Float128<BuildTag>
{
    static Vec floor(Vec v) { return _mm_floor_ps(v); }
};
} // namespace

void wrapPhase(float* out, const float* in, int n)
{
    int i = wrapphase::blocks<Ops8>(out, in, n);
    // Resumes where the wide pass stopped: n = 15 splits into 8, 4 and 3 singles.
    i += wrapphase::blocks<Ops4>(out + i, in + i, n - i);
    for (; i < n; ++i)
        wrapphase::single<Ops4>(out + i, in + i);
}
} // namespace orvale::levels::avx
