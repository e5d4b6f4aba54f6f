#include "MagnitudeWideExports.h"
#include "MagnitudeWideKernel.h"
#include "OpsSse41.h"

// The SSE4.1 build's absolute values of doubles and integers and its split
// and double magnitudes: the kernel templates over this build's 128-bit lane
// sets. The other builds have none of these.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

void absDoublesSse41(const double* src, double* dst, int n)
{
    kernels::absoluteValues<LanesF64, kernels::AbsFloatRule>(src, dst, n);
}
void absInt16SatSse41(const std::int16_t* src, std::int16_t* dst, int n)
{
    kernels::absoluteValues<LanesS16, kernels::AbsSaturatedRule>(src, dst, n);
}
void absInt32SatSse41(const std::int32_t* src, std::int32_t* dst, int n)
{
    kernels::absoluteValues<LanesS32, kernels::AbsSaturatedRule>(src, dst, n);
}

void magnitudeSplitFloatSse41(const float* re, const float* im, float* dst, int n)
{
    kernels::magnitudesSplitFloat<LanesF32>(re, im, dst, n);
}
void magnitudeDoubleSse41(const double* src, double* dst, int n)
{
    kernels::magnitudesInterleavedDouble<LanesF64>(src, dst, n);
}
void magnitudeSplitDoubleSse41(const double* re, const double* im, double* dst, int n)
{
    kernels::magnitudesSplitDouble<LanesF64>(re, im, dst, n);
}
