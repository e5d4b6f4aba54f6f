#include "OpsSse3.h"

#include "SearchKernel.h"
#include "SearchWideExports.h"
#include "SearchWideKernel.h"
#include <Simd/SimdStatus.h>

// The SSE3 build's double and 16-bit searches: the kernel templates over this
// build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_SEARCH(name, params, body)                                                             \
    void name##Sse3 params                                                                         \
    {                                                                                              \
        body;                                                                                      \
    }
#include "SearchWideMembers.inc"

int maxBlockS16Sse3(const std::int16_t* src, unsigned n)
{
    return kernels::extremum<LanesS16, true>(src, n);
}
int minBlockS16Sse3(const std::int16_t* src, unsigned n)
{
    return kernels::extremum<LanesS16, false>(src, n);
}
int findFirstEqualS16Sse3(const std::int16_t* src, std::int16_t value)
{
    return static_cast<int>(kernels::findFirstEqual<LanesS16>(src, value));
}
void maxWithIndexF64Sse3(const double* src, unsigned n, double* out, int* index)
{
    kernels::extremumWithIndex<LanesF64, true>(src, n, out, index);
}
void minWithIndexF64Sse3(const double* src, unsigned n, double* out, int* index)
{
    kernels::extremumWithIndex<LanesF64, false>(src, n, out, index);
}

namespace
{
template <bool isMax>
int checkedValue(const float* src, int n, float* out)
{
    if (src == nullptr || out == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    *out = kernels::extremumValue<Ops128, isMax>(src, n);
    return statusOk;
}
} // namespace

int maxValueCheckedF32Sse3(const float* src, int n, float* out)
{
    return checkedValue<true>(src, n, out);
}
int minValueCheckedF32Sse3(const float* src, int n, float* out)
{
    return checkedValue<false>(src, n, out);
}
void maxBlockF32Sse3(const float* src, unsigned n, float* out)
{
    *out = kernels::chunkExtremum<Ops128, true>(src, static_cast<int>(n), src[0]);
}
void minBlockF32Sse3(const float* src, unsigned n, float* out)
{
    *out = kernels::chunkExtremum<Ops128, false>(src, static_cast<int>(n), src[0]);
}
int findFirstEqualF32Sse3(const float* src, const float* value)
{
    return kernels::findFirstBits(src, *value);
}
