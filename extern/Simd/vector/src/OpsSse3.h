#pragma once

/** The SSE3 build's vector operations, for the kernel templates.

    Include only from the build's translation units, whose instruction set
    (the baseline's SSE2, see orv_simd_builds in the library's CMakeLists.txt)
    this header checks: the SSE2 processor level installs this build too, and
    the foundation's complex containers call its magnitude on every processor.

    `Ops` is the build's natural width (4 lanes); `Ops128` the 4-lane set that
    the kernels specified as 128-bit code in every build are written over.
    Helpers that need more operations add them to `Ops` in a section of their
    own, keeping to SSE2.
*/

#if defined(__SSE3__) || defined(__SSE4_1__) || defined(__AVX__)
#error "OpsSse3.h belongs to the SSE2-only build; include it only from files ending in Sse3"
#endif

#include <SimdLanes/Float128.h>
#include <cstring>
#include <emmintrin.h>

namespace orvale::simd::sse3
{

#include "Ops128.inc"

struct Ops : Ops128
{
};

} // namespace orvale::simd::sse3
