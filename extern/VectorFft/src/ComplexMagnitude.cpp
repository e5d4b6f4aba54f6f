#include <VectorFft/ComplexMagnitude.h>

#include <Simd/SimdMagnitude.h>

// The containers' magnitudes are pinned to the SSE3 build: results must not
// change with the table's level, and that build runs on every x86-64 processor.
SimdStatus simdMagnitudeDispatch(const float* src, float* dst, int n)
{
    return static_cast<SimdStatus>(simdMagnitudeSse3(src, dst, n));
}
