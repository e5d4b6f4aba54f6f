#pragma once

#include <Simd/SimdDispatch.h>
#include <Simd/SimdStatus.h>

/** Complex magnitude for the foundation's containers.

    The containers take their magnitudes from the SIMD library's magnitude
    stub, simdMagnitudeDispatch (Simd/SimdDispatch.h), which always runs the
    SSE3 build whatever level the vector-operation table runs at, so that
    their results do not depend on the processor's feature set beyond the
    estimate instruction. Input is interleaved (re, im) floats; dst receives n
    magnitudes; -8 for a null pointer, -6 for n <= 0.

    @code
    int status = simdMagnitudeDispatch (spectrum, magnitudes, numBins);
    @endcode
*/
