#pragma once

/** The SSE4.1 build's vector operations, for the kernel templates.

    Include only from translation units ending in Sse41 (compiled with
    -msse4.1). `Ops` is the build's natural width (4 lanes); `Ops128` the
    4-lane set that the kernels specified as 128-bit code in every build are
    written over, and `Ops128Blend` that set with a blend select. The members
    inherited from Ops128 are SSE2; members that need SSE4.1 go to `Ops` or
    `Ops128Blend` only, so that a kernel the lower processor levels borrow
    from this build can stay on Ops128 and SSE2.
*/

#if !defined(__SSE4_1__) || defined(__AVX__)
#error "OpsSse41.h belongs to the SSE4.1 build; include it only from files ending in Sse41"
#endif

#include <SimdLanes/Float128.h>
#include <cstring>
#include <smmintrin.h>

namespace orvale::simd::sse41
{

#include "Ops128.inc"

/** Ops128 with the blend that SSE4.1 brought, for the 128-bit kernels the
    SSE4.1 and AVX builds share (the threshold kernels). */
struct Ops128Blend : Ops128
{
    /** m ? a : b per lane, for a mask m from a comparison. */
    static Vec select(Vec m, Vec a, Vec b) { return _mm_blendv_ps(b, a, m); }
};

struct Ops : Ops128
{
};

} // namespace orvale::simd::sse41
