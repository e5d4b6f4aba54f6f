#include "OpsAvx.h"
#include "SumWideExports.h"
#include "SumWideKernel.h"

// The AVX build's float sums under their own names: its 8-lane order.

using namespace orvale::simd;
using namespace orvale::simd::avx;

double sumF32Avx(const float* src, int n, int hint)
{
    return kernels::sumFloat<Ops, true>(src, n, hint);
}
void sumFastF32Avx(const float* src, int n, double* out)
{
    *out = kernels::sumFastWide<Ops>(src, n);
}
void sumPreciseF32Avx(const float* src, int n, double* out)
{
    *out = kernels::sumPreciseWide<Ops>(src, n);
}
