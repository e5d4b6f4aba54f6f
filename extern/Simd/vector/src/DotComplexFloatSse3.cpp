#include "DotComplexFloatExports.h"
#include "DotComplexFloatKernel.h"
#include "DotKernel.h"
#include "OpsSse3.h"

// The SSE3 build's float-accumulating dot products: the kernel templates over
// this build's 4-lane operations.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

void dotF32Sse3(const float* a, const float* b, int n, float* out)
{
    *out = kernels::dotFloat<Ops128>(a, b, n);
}
void dotF32C32Sse3(const float* a, const float* b, int n, float* out)
{
    kernels::dotRealComplexFloat<Ops128>(a, b, n, out);
}
void dotC32Sse3(const float* a, const float* b, int n, float* out)
{
    kernels::dotComplexFloat<Ops128>(a, b, n, out);
}
