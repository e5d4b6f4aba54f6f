#include "AddSubKernel.h"
#include "OpsAvx.h"

#include <Simd/SimdDispatch.h>

// The AVX build's three-operand add and subtract with their own 8-lane loop,
// and their complex forms, the entries of the dispatch tables' last position.

using namespace orvale::simd;

namespace
{
void addKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubWide<avx::Ops, false>(a, b, dst, n);
}
void subKernel(const float* a, const float* b, float* dst, int n)
{
    kernels::addSubWide<avx::Ops, true>(a, b, dst, n);
}
} // namespace

int simdAddAvx(const float* a, const float* b, float* dst, int n)
{
    return kernels::threeOperandEntry<&addKernel>(a, b, dst, n);
}
int simdSubAvx(const float* a, const float* b, float* dst, int n)
{
    return kernels::threeOperandEntry<&subKernel>(a, b, dst, n);
}
int simdComplexAddAvx(const float* a, const float* b, float* dst, int n)
{
    return kernels::complexEntry<&simdAddAvx>(a, b, dst, n);
}
int simdComplexSubAvx(const float* a, const float* b, float* dst, int n)
{
    return kernels::complexEntry<&simdSubAvx>(a, b, dst, n);
}
