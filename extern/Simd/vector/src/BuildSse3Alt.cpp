#include "AddSubKernel.h"
#include "ElementwiseEntries.h"
#include "EntryDeclarations.h"
#include "MagnitudeKernel.h"
#include "MagnitudeWideKernel.h"
#include "OpsSse3.h"
#include "PhaseKernel.h"
#include "ReductionEntries.h"

#include <Simd/SimdDispatch.h>

// The alternate SSE3 build that positions 2 and 3 of the dispatch tables
// lead to: a second compilation of the SSE3 build's subtract, magnitudes and
// phase, computing exactly what the SSE3 kernels compute.

using namespace orvale::simd;
using namespace orvale::simd::sse3;
namespace K = orvale::simd::kernels;
using B = entries::Build<Ops, Ops128, Ops128, false>;
using E = K::Entries<Ops128, Ops, false>;

// The lists' rows that name an alternate SSE3 kernel.
#define ORV_THIS_BUILD ORV_PICK_SSE3_ALT
#include "ElementwiseMembers.inc"
#include "MagnitudeWideMembers.inc"
#include "ReductionMembers.inc"

namespace
{
void subKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubNarrow<Ops128, true>(a, b, dst, n);
}
} // namespace

int simdSubSse3Alt(const float* a, const float* b, float* dst, int n)
{
    return kernels::threeOperandEntry<&subKernel>(a, b, dst, n);
}
int simdComplexSubSse3Alt(const float* a, const float* b, float* dst, int n)
{
    return kernels::complexEntry<&simdSubSse3Alt>(a, b, dst, n);
}

int simdMagnitudeSse3Alt(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    magnitudeC32Sse3Alt(src, dst, n);
    return statusOk;
}

int simdPhaseSse3Alt(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    phaseC32Sse3Alt(src, dst, n);
    return statusOk;
}
