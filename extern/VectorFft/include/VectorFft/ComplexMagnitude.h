#pragma once

#include <Simd/SimdStatus.h>

/** Complex magnitude for the foundation's containers.

    The containers always take their magnitudes from the SSE3 build, whatever
    level the vector-operation table runs at, so that their results do not
    depend on the processor's feature set beyond the estimate instruction.
    Input is interleaved (re, im) floats; dst receives n magnitudes.

    @code
    SimdStatus status = simdMagnitudeDispatch (spectrum, magnitudes, numBins);
    @endcode
*/
extern "C"
{
    /** dst[k] = |src[2k] + i src[2k+1]| for k < n; -8 for a null pointer, -6 for n <= 0. */
    SimdStatus simdMagnitudeDispatch(const float* src, float* dst, int n);
}
