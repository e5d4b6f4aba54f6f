#include <Simd/SimdDispatch.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdMagnitude.h>

// The four build-dispatch tables and their stubs. Nothing writes the build
// index, so every stub takes position 0, the SSE3 build, on every processor;
// the other positions are fixed here all the same.

// Positions 0 and 1 hold one entry, 2 and 3 another, 4 and 5 one each.
#define ORV_POSITIONS(first, second, fifth, sixth)                                                 \
    {                                                                                              \
        first, first, second, second, fifth, sixth                                                 \
    }

// A stub: the entry at the build index, called with the stub's arguments.
#define ORV_STUB(stub, table, params, arguments)                                                   \
    int stub params                                                                                \
    {                                                                                              \
        return table[simdBuildIndex] arguments;                                                    \
    }

extern "C"
{

    int simdBuildIndex = 0;

    const SimdComplexEntry simdComplexAddDispatchTable[6] = ORV_POSITIONS(
        simdComplexAddSse3, simdComplexAddSse3, simdComplexAddSse3, simdComplexAddAvx);
    const SimdComplexEntry simdComplexSubDispatchTable[6] = ORV_POSITIONS(
        simdComplexSubSse3, simdComplexSubSse3Alt, simdComplexSubSse3, simdComplexSubAvx);
    const SimdUnaryEntry simdMagnitudeDispatchTable[6] = ORV_POSITIONS(
        simdMagnitudeSse3, simdMagnitudeSse3Alt, simdMagnitudeSse41, simdMagnitudeAvx);
    const SimdUnaryEntry simdPhaseDispatchTable[6] =
        ORV_POSITIONS(simdPhaseSse3, simdPhaseSse3Alt, simdPhaseSse41, simdPhaseAvx);

    ORV_STUB(simdComplexAddDispatch, simdComplexAddDispatchTable,
             (const float* a, const float* b, float* dst, int n), (a, b, dst, n))
    ORV_STUB(simdComplexSubDispatch, simdComplexSubDispatchTable,
             (const float* a, const float* b, float* dst, int n), (a, b, dst, n))
    ORV_STUB(simdMagnitudeDispatch, simdMagnitudeDispatchTable,
             (const float* src, float* dst, int n), (src, dst, n))
    ORV_STUB(simdPhaseDispatch, simdPhaseDispatchTable, (const float* src, float* dst, int n),
             (src, dst, n))
}
