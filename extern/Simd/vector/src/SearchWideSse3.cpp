#include "EntryDeclarations.h"
#include "OpsSse3.h"
#include "SearchKernel.h"
#include "SearchWideKernel.h"

#include <Simd/SimdStatus.h>

// The SSE3 build's double, 16-bit and float searches: the kernel templates
// over this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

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

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "SearchWideMembers.inc"
