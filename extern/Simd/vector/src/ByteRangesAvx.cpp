#include "ByteRangeKernels.h"
#include "OpsAvx.h"

#include <Simd/SimdByteRanges.h>

// The AVX build's byte-range zero fills, value fills and vector copy: one
// range writer (ByteRangeKernels.h) over this build's operations.

using namespace orvale::simd;
using avx::Ops;
using avx::Ops128;

void* zeroBytesAvx(void* dst, int bytes)
{
    return kernels::zeroBytesAvx<Ops, Ops128>(dst, bytes);
}

void* zeroBytesStreamingAvx(void* dst, int bytes)
{
    return kernels::zeroBytesStreamingAvx<Ops, Ops128>(dst, bytes);
}

void* fillWords32Avx(int value, void* dst, int n)
{
    return kernels::fillElementsAvx<Ops, Ops128, 4>(value, dst, n);
}

void* fillWords16Avx(int value, void* dst, int n)
{
    return kernels::fillElementsAvx<Ops, Ops128, 2>(value, dst, n);
}

void* fillBytesAvx(int value, void* dst, int n)
{
    return kernels::fillElementsAvx<Ops, Ops128, 1>(value, dst, n);
}

void* copyBytesVectorAvx(const void* src, void* dst, int bytes)
{
    return kernels::copyBytesVectorAvx<Ops, Ops128>(src, dst, bytes);
}
