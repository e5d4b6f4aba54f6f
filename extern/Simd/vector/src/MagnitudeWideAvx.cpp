#include "MagnitudeWideExports.h"
#include "MagnitudeWideKernel.h"
#include "OpsAvx.h"

// The AVX build's scaled 16-bit magnitudes: the SSE4.1 build's code,
// VEX-encoded.

using namespace orvale::simd;
using namespace orvale::simd::avx;

void magnitudeInt16ScaledAvx(const std::int16_t* src, std::int16_t* dst, int n, int scaleFactor)
{
    kernels::magnitudesInterleavedInt16Scaled(src, dst, n, scaleFactor);
}
void magnitudeSplitInt16ScaledAvx(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst,
                                  int n, int scaleFactor)
{
    kernels::magnitudesSplitInt16Scaled(re, im, dst, n, scaleFactor);
}
