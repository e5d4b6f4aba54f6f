#include "OpsAvx.h"
#include "SinCosKernel.h"

#include <Simd/SimdSinCos.h>

// The Avx build's sine and cosine: the 8-lane kernel with its large-argument
// path, and its own copy of the scalar path.

int simdSinCosAvx(const float* x, float* sinOut, float* cosOut, int n)
{
    return orvale::simd::kernels::sinCosEntryWide<orvale::simd::avx::Ops>(x, sinOut, cosOut, n);
}
