#include "OpsSse41.h"
#include "SearchKernel.h"
#include "SearchWideExports.h"
#include "SearchWideKernel.h"

// The SSE4.1 build's double and 16-bit searches: the SSE3 build's code
// compiled for this build, with the block and index kernels under this
// build's names.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_SEARCH(name, params, body)                                                             \
    void name##Sse41 params                                                                        \
    {                                                                                              \
        body;                                                                                      \
    }
#include "SearchWideMembers.inc"

int maxInt16Sse41(const std::int16_t* src, int n)
{
    return kernels::extremum<LanesS16, true>(src, n);
}
int minInt16Sse41(const std::int16_t* src, int n)
{
    return kernels::extremum<LanesS16, false>(src, n);
}
int findInt16Sse41(const std::int16_t* src, std::int16_t value)
{
    return static_cast<int>(kernels::findFirstEqual<LanesS16>(src, value));
}
void maxDoubleWithIndexSse41(const double* src, int n, double* out, int* outIndex)
{
    kernels::extremumWithIndex<LanesF64, true>(src, n, out, outIndex);
}
void minDoubleWithIndexSse41(const double* src, int n, double* out, int* outIndex)
{
    kernels::extremumWithIndex<LanesF64, false>(src, n, out, outIndex);
}
void blockMaxSse41(const float* src, int n, float* out)
{
    *out = kernels::chunkExtremum<Ops128, true>(src, n, src[0]);
}
void blockMinSse41(const float* src, int n, float* out)
{
    *out = kernels::chunkExtremum<Ops128, false>(src, n, src[0]);
}
int findFloatBitsSse41(const float* src, const float* value)
{
    return kernels::findFirstBits(src, *value);
}
