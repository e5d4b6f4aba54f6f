#include "OpsSse3.h"
#include "SumWideExports.h"
#include "SumWideKernel.h"

// The SSE3 build's sums, standard deviations and scaled conversions: the kernel templates over this
// build's SSE2 operations.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_SUM(type, name, params, ...)                                                           \
    type name##Sse3 params                                                                         \
    {                                                                                              \
        __VA_ARGS__;                                                                               \
    }
#include "SumWideMembers.inc"

float meanF32Sse3(const float* src, int n, int hint)
{
    return kernels::meanFloat<Ops, false>(src, n, hint);
}
void stdDevF32Sse3(const float* src, int n, float* out, int /*hint*/)
{
    *out = kernels::stdDevFloat<Ops128>(src, n);
}
