#pragma once

/** The element-wise benchmark's plain loops, one set per instruction set
    (ElementwisePlainSse3.cpp at the x86-64 baseline, ...Sse41.cpp, ...Avx.cpp). */
struct PlainLoops
{
    void (*zero)(float*, int);
    void (*replaceBelow)(float*, int);
    void (*replaceAbove)(float*, int);
    void (*addScalar)(float*, int);
    void (*mulScalar)(float*, int);
    void (*addInPlace)(float*, const float*, int);
    void (*subInPlace)(float*, const float*, int);
    void (*mulInPlace)(float*, const float*, int);
    void (*multiplyAccumulate)(float*, const float*, const float*, int);
    void (*divInPlace)(float*, const float*, int);
    void (*sqrtInPlace)(float*, int);
    void (*absInPlace)(float*, int);
    void (*magnitude)(const float*, float*, int);
};

extern const PlainLoops plainLoopsSse3, plainLoopsSse41, plainLoopsAvx;
