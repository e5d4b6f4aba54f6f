#include <Simd/SimdDispatch.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdMagnitude.h>

// The four build-dispatch tables and their stubs. Nothing writes the build
// index, so every stub takes position 0, the SSE3 build, on every processor;
// the other positions are fixed here all the same.

extern "C"
{

    int simdBuildIndex = 0;

    const SimdComplexEntry simdComplexAddDispatchTable[6] = {
        simdComplexAddSse3, simdComplexAddSse3, simdComplexAddSse3,
        simdComplexAddSse3, simdComplexAddSse3, simdComplexAddAvx,
    };
    const SimdComplexEntry simdComplexSubDispatchTable[6] = {
        simdComplexSubSse3,    simdComplexSubSse3, simdComplexSubSse3Alt,
        simdComplexSubSse3Alt, simdComplexSubSse3, simdComplexSubAvx,
    };
    const SimdUnaryEntry simdMagnitudeDispatchTable[6] = {
        simdMagnitudeSse3,    simdMagnitudeSse3,  simdMagnitudeSse3Alt,
        simdMagnitudeSse3Alt, simdMagnitudeSse41, simdMagnitudeAvx,
    };
    const SimdUnaryEntry simdPhaseDispatchTable[6] = {
        simdPhaseSse3,    simdPhaseSse3,  simdPhaseSse3Alt,
        simdPhaseSse3Alt, simdPhaseSse41, simdPhaseAvx,
    };

    int simdComplexAddDispatch(const float* a, const float* b, float* dst, int n)
    {
        return simdComplexAddDispatchTable[simdBuildIndex](a, b, dst, n);
    }
    int simdComplexSubDispatch(const float* a, const float* b, float* dst, int n)
    {
        return simdComplexSubDispatchTable[simdBuildIndex](a, b, dst, n);
    }
    int simdMagnitudeDispatch(const float* src, float* dst, int n)
    {
        return simdMagnitudeDispatchTable[simdBuildIndex](src, dst, n);
    }
    int simdPhaseDispatch(const float* src, float* dst, int n)
    {
        return simdPhaseDispatchTable[simdBuildIndex](src, dst, n);
    }
}
