#include "MagnitudeKernel.h"
#include "OpsSse3.h"

#include <Simd/SimdMagnitude.h>
#include <Simd/SimdStatus.h>

// The SSE3 build's complex magnitude. The foundation's containers run it on
// every processor regardless of the level the vector-operation table chose.

namespace orvale::simd::sse3
{

void magnitudeFloatSse3(const float* src, float* dst, int n)
{
    kernels::magnitudeFloat<Ops128>(src, dst, n);
}

} // namespace orvale::simd::sse3

int simdMagnitudeSse3(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    orvale::simd::sse3::magnitudeFloatSse3(src, dst, n);
    return statusOk;
}
