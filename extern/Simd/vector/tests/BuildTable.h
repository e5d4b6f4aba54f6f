#pragma once

#include <Simd/SimdElementwise.h>
#include <Simd/SimdMagnitude.h>

/** The three builds' element-wise entries side by side, so one test runs
    every build; builds the processor cannot run are skipped. */
struct ElementwiseBuild
{
    const char* name;
    bool (*supported)();
    int (*zero)(float*, int);
    int (*replaceBelow)(float*, int, float, float);
    int (*replaceAbove)(float*, int, float, float);
    int (*addScalar)(float, float*, int);
    int (*mulScalar)(float, float*, int);
    int (*addInPlace)(const float*, float*, int);
    int (*subInPlace)(const float*, float*, int);
    int (*mulInPlace)(const float*, float*, int);
    int (*multiplyAccumulate)(const float*, const float*, float*, int);
    int (*divInPlace)(const float*, float*, int);
    int (*sqrtInPlace)(float*, int);
    int (*absInPlace)(float*, int);
    int (*magnitude)(const float*, float*, int);
};

inline bool always()
{
    return true;
}
inline bool hasSse41()
{
    return __builtin_cpu_supports("sse4.1");
}
inline bool hasAvx()
{
    return __builtin_cpu_supports("avx");
}

inline const ElementwiseBuild elementwiseBuilds[] = {
    {"Sse3", &always, simdZeroSse3, simdReplaceBelowSse3, simdReplaceAboveSse3, simdAddScalarSse3,
     simdMulScalarSse3, simdAddInPlaceSse3, simdSubInPlaceSse3, simdMulInPlaceSse3,
     simdMultiplyAccumulateSse3, simdDivInPlaceSse3, simdSqrtInPlaceSse3, simdAbsInPlaceSse3,
     simdMagnitudeSse3},
    {"Sse41", &hasSse41, simdZeroSse41, simdReplaceBelowSse41, simdReplaceAboveSse41,
     simdAddScalarSse41, simdMulScalarSse41, simdAddInPlaceSse41, simdSubInPlaceSse41,
     simdMulInPlaceSse41, simdMultiplyAccumulateSse41, simdDivInPlaceSse41, simdSqrtInPlaceSse41,
     simdAbsInPlaceSse41, simdMagnitudeSse41},
    {"Avx", &hasAvx, simdZeroAvx, simdReplaceBelowAvx, simdReplaceAboveAvx, simdAddScalarAvx,
     simdMulScalarAvx, simdAddInPlaceAvx, simdSubInPlaceAvx, simdMulInPlaceAvx,
     simdMultiplyAccumulateAvx, simdDivInPlaceAvx, simdSqrtInPlaceAvx, simdAbsInPlaceAvx,
     simdMagnitudeAvx},
};
