#include "OpsSse3.h"
#include "SinCosKernel.h"

#include <Simd/SimdSinCos.h>

// The Sse3 build's sine and cosine: the SSE kernel over this build's 4-lane
// operations and its own copy of the scalar path.

int simdSinCosSse3(const float* x, float* sinOut, float* cosOut, int n)
{
    using Ops = orvale::simd::sse3::Ops128;
    return orvale::simd::kernels::sinCosEntryNarrow<Ops>(x, sinOut, cosOut, n);
}
