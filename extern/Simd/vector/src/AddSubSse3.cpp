#include "AddSubKernel.h"
#include "OpsSse3.h"

#include <Simd/SimdDispatch.h>

// The SSE3 build's three-operand add and subtract and their complex forms,
// the entries of the complex dispatch tables' first positions.

using namespace orvale::simd;

namespace
{
void addKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubNarrow<sse3::Ops128, false>(a, b, dst, n);
}
void subKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubNarrow<sse3::Ops128, true>(a, b, dst, n);
}
} // namespace

int simdAddSse3(const float* a, const float* b, float* dst, int n)
{
    return kernels::threeOperandEntry<&addKernel>(a, b, dst, n);
}
int simdSubSse3(const float* a, const float* b, float* dst, int n)
{
    return kernels::threeOperandEntry<&subKernel>(a, b, dst, n);
}
int simdComplexAddSse3(const float* a, const float* b, float* dst, int n)
{
    return kernels::complexEntry<&simdAddSse3>(a, b, dst, n);
}
int simdComplexSubSse3(const float* a, const float* b, float* dst, int n)
{
    return kernels::complexEntry<&simdSubSse3>(a, b, dst, n);
}
