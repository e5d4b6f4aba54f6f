#include "../CorvfFFTSimd.h"
#include "../ProcessorLevels.h"
#include "LevelKernels.h"

#include "VectorFft/AlignedMemory.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdElementwise.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdMagnitude.h>
#include <Simd/SimdReductions.h>
#include <Simd/SimdSinCos.h>

#include <cmath>
#include <cstddef>
#include <new>

// The wrappers put the SIMD builds' entries behind the table's slots: they
// reorder the arguments, drop the status and add what the table's contract
// needs beyond the entry. One template serves every build; a build is a list
// of its entries. This file is compiled for the x86-64 baseline: the entries
// carry their own instruction sets.

namespace
{
using Unary = int (*)(float*, int);
using Binary = int (*)(const float*, float*, int);
using Scalar = int (*)(float, float*, int);
using Replace = int (*)(float*, int, float, float);
using Reduce = int (*)(const float*, int, float*, int);
using Search = int (*)(const float*, int, float*, int*);
using Dot = int (*)(const float*, const float*, int, float*);
using Norm = int (*)(const float*, int, float*);
using Triple = int (*)(const float*, const float*, float*, int);
using SinCos = int (*)(const float*, float*, float*, int);

struct Avx
{
    static constexpr std::size_t alignment = 32;
    static constexpr Unary zero = simdZeroAvx;
    static constexpr Search maxWithIndex = simdMaxWithIndexAvx;
    static constexpr Search minWithIndex = simdMinWithIndexAvx;
    static constexpr Reduce mean = simdMeanAvx;
    static constexpr Reduce stdDev = simdStdDevAvx;
    static constexpr Norm l2Norm = simdL2NormAvx;
    static constexpr Binary maxInPlace = simdMaxInPlaceAvx;
    static constexpr Binary addInPlace = simdAddInPlaceAvx;
    static constexpr Scalar addScalar = simdAddScalarAvx;
    static constexpr Binary subInPlace = simdSubInPlaceAvx;
    static constexpr Binary mulInPlace = simdMulInPlaceAvx;
    static constexpr Scalar mulScalar = simdMulScalarAvx;
    static constexpr Binary divInPlace = simdDivInPlaceAvx;
    static constexpr Triple multiplyAccumulate = simdMultiplyAccumulateAvx;
    static constexpr Unary absInPlace = simdAbsInPlaceAvx;
    static constexpr Unary expInPlace = simdExpInPlaceAvx;
    static constexpr Unary sqrtInPlace = simdSqrtInPlaceAvx;
    static constexpr Unary lnInPlace = simdLnInPlaceAvx;
    static constexpr Dot dot = simdDotAvx;
    static constexpr Replace replaceBelow = simdReplaceBelowAvx;
    static constexpr Replace replaceAbove = simdReplaceAboveAvx;
    static constexpr Binary mulPackedSpectra = simdMulPackedSpectraAvx;
    static constexpr Binary phase = simdPhaseAvx;
    static constexpr Binary magnitude = simdMagnitudeAvx;
    static constexpr SinCos sinCos = simdSinCosAvx;
};

struct Sse41
{
    static constexpr std::size_t alignment = 16;
    static constexpr Unary zero = simdZeroSse41;
    static constexpr Search maxWithIndex = simdMaxWithIndexSse41;
    static constexpr Search minWithIndex = simdMinWithIndexSse41;
    static constexpr Reduce mean = simdMeanSse41;
    static constexpr Reduce stdDev = simdStdDevSse41;
    static constexpr Norm l2Norm = simdL2NormSse41;
    static constexpr Binary maxInPlace = simdMaxInPlaceSse41;
    static constexpr Binary addInPlace = simdAddInPlaceSse41;
    static constexpr Scalar addScalar = simdAddScalarSse41;
    static constexpr Binary subInPlace = simdSubInPlaceSse41;
    static constexpr Binary mulInPlace = simdMulInPlaceSse41;
    static constexpr Scalar mulScalar = simdMulScalarSse41;
    static constexpr Binary divInPlace = simdDivInPlaceSse41;
    static constexpr Triple multiplyAccumulate = simdMultiplyAccumulateSse41;
    static constexpr Unary absInPlace = simdAbsInPlaceSse41;
    static constexpr Unary expInPlace = simdExpInPlaceSse41;
    static constexpr Unary sqrtInPlace = simdSqrtInPlaceSse41;
    static constexpr Unary lnInPlace = simdLnInPlaceSse41;
    static constexpr Dot dot = simdDotSse41;
    static constexpr Replace replaceBelow = simdReplaceBelowSse41;
    static constexpr Replace replaceAbove = simdReplaceAboveSse41;
    static constexpr Binary mulPackedSpectra = simdMulPackedSpectraSse41;
    static constexpr Binary phase = simdPhaseSse41;
    static constexpr Binary magnitude = simdMagnitudeSse41;
    static constexpr SinCos sinCos = simdSinCosSse41;
};

// The SSE3 build has no add, add-scalar, subtract, multiply or
// multiply-accumulate of its own: it takes the SSE4.1 build's, which use SSE2
// alone. Every other entry here is SSE2 code too, so levels 4 and 3 share it.
struct Sse3
{
    static constexpr std::size_t alignment = 16;
    static constexpr Unary zero = simdZeroSse3;
    static constexpr Search maxWithIndex = simdMaxWithIndexSse3;
    static constexpr Search minWithIndex = simdMinWithIndexSse3;
    static constexpr Reduce mean = simdMeanSse3;
    static constexpr Reduce stdDev = simdStdDevSse3;
    static constexpr Norm l2Norm = simdL2NormSse3;
    static constexpr Binary maxInPlace = simdMaxInPlaceSse3;
    static constexpr Binary addInPlace = simdAddInPlaceSse41;
    static constexpr Scalar addScalar = simdAddScalarSse41;
    static constexpr Binary subInPlace = simdSubInPlaceSse41;
    static constexpr Binary mulInPlace = simdMulInPlaceSse41;
    static constexpr Scalar mulScalar = simdMulScalarSse3;
    static constexpr Binary divInPlace = simdDivInPlaceSse3;
    static constexpr Triple multiplyAccumulate = simdMultiplyAccumulateSse41;
    static constexpr Unary absInPlace = simdAbsInPlaceSse3;
    static constexpr Unary expInPlace = simdExpInPlaceSse3;
    static constexpr Unary sqrtInPlace = simdSqrtInPlaceSse3;
    static constexpr Unary lnInPlace = simdLnInPlaceSse3;
    static constexpr Dot dot = simdDotSse3;
    static constexpr Replace replaceBelow = simdReplaceBelowSse3;
    static constexpr Replace replaceAbove = simdReplaceAboveSse3;
    static constexpr Binary mulPackedSpectra = simdMulPackedSpectraSse3;
    static constexpr Binary phase = simdPhaseSse3;
    static constexpr Binary magnitude = simdMagnitudeSse3;
    static constexpr SinCos sinCos = simdSinCosSse3;
};

// The entries write nothing for counts they refuse, where the portable
// reductions store their start values or NaN; the wrappers hand those counts
// to the portable set so that every level writes the same.
const VectorOpTable& portable()
{
    static const VectorOpTable table = []
    {
        VectorOpTable t{};
        installGenericVectorOps(t);
        return t;
    }();
    return table;
}

template <typename B>
struct Wrappers
{
    static float* alloc(int n)
    {
        if (n < 0)
            throw std::bad_array_new_length();
        return static_cast<float*>(
            allocateAligned(static_cast<std::size_t>(n) * sizeof(float), B::alignment));
    }
    static void zero(float* x, int n) { B::zero(x, n); }
    static void maxWithIndex(const float* x, float* max, int* index, int n)
    {
        if (n <= 0)
            return portable().vecMaxWithIndex(x, max, index, n);
        B::maxWithIndex(x, n, max, index);
    }
    static void minWithIndex(const float* x, float* min, int* index, int n)
    {
        if (n <= 0)
            return portable().vecMinWithIndex(x, min, index, n);
        B::minWithIndex(x, n, min, index);
    }
    static void mean(const float* x, float* out, int n)
    {
        if (n <= 0)
            return portable().vecMean(x, out, n);
        B::mean(x, n, out, 1);
    }
    static void stdDev(const float* x, float* out, int n)
    {
        if (n < 2)
            return portable().vecStdDev(x, out, n);
        B::stdDev(x, n, out, 1);
    }
    static void rms(const float* x, float* out, int n)
    {
        if (n <= 0)
            return portable().vecRms(x, out, n);
        float norm = 0.0f;
        B::l2Norm(x, n, &norm);
        *out = norm / std::sqrt(static_cast<float>(n));
    }
    static void maxInPlace(float* dst, const float* src, int n) { B::maxInPlace(src, dst, n); }
    static void addInPlace(float* dst, const float* src, int n) { B::addInPlace(src, dst, n); }
    static void addScalar(float* x, float c, int n) { B::addScalar(c, x, n); }
    static void subInPlace(float* dst, const float* src, int n) { B::subInPlace(src, dst, n); }
    static void mulInPlace(float* dst, const float* src, int n) { B::mulInPlace(src, dst, n); }
    static void mulScalar(float* x, float c, int n) { B::mulScalar(c, x, n); }
    static void divInPlace(float* dst, const float* src, int n) { B::divInPlace(src, dst, n); }
    static void multiplyAccumulate(float* dst, const float* a, const float* b, int n)
    {
        B::multiplyAccumulate(a, b, dst, n);
    }
    static void absInPlace(float* x, int n) { B::absInPlace(x, n); }
    static void expInPlace(float* x, int n) { B::expInPlace(x, n); }
    static void sqrtInPlace(float* x, int n) { B::sqrtInPlace(x, n); }
    static void logFloored(float* x, float floor, float replacement, int n)
    {
        B::replaceBelow(x, n, floor, replacement);
        B::lnInPlace(x, n);
    }
    static void dot(const float* a, const float* b, float* out, int n)
    {
        if (n <= 0)
            return portable().vecDot(a, b, out, n);
        B::dot(a, b, n, out);
    }
    static void replaceBelow(float* x, float level, float value, int n)
    {
        B::replaceBelow(x, n, level, value);
    }
    static void replaceAbove(float* x, float level, float value, int n)
    {
        B::replaceAbove(x, n, level, value);
    }
    static void mulPackedSpectra(float* dst, const float* src, int nBins)
    {
        if (nBins > 0)
            B::mulPackedSpectra(src, dst, 2 * nBins);
    }

    // Bin 0 holds two reals, DC and Nyquist, which the complex entries would
    // read as one value. The input is const: apart, bins 1 on go to the entry
    // and bin 0 is done here; in place, the Nyquist float is the caller's output
    // anyway and is overwritten before the entry runs over the whole array.
    static void phase(float* out, const float* packed, int nBins)
    {
        if (nBins <= 0)
            return;
        const float dc = packed[0];
        if (out == packed)
        {
            out[1] = 1.0f;
            B::phase(out, out, nBins);
        }
        else if (nBins > 1)
        {
            B::phase(packed + 2, out + 1, nBins - 1);
        }
        out[0] = std::atan2(0.0f, dc);
    }
    static void magnitude(float* out, const float* packed, int nBins)
    {
        if (nBins <= 0)
            return;
        const float dc = packed[0];
        if (out == packed)
        {
            out[1] = 0.0f;
            B::magnitude(out, out, nBins);
        }
        else if (nBins > 1)
        {
            B::magnitude(packed + 2, out + 1, nBins - 1);
        }
        out[0] = std::fabs(dc);
    }
    static void sinCos(float* sinOut, float* cosOut, const float* x, int n)
    {
        B::sinCos(x, sinOut, cosOut, n);
    }
};

template <typename B>
void installBuild(VectorOpTable& t, void (*wrapPhase)(float*, const float*, int))
{
    using W = Wrappers<B>;
    const VectorOpTable& p = portable();
    t.vecAlloc = W::alloc;
    t.vecFree = p.vecFree;
    t.vecZero = W::zero;
    t.vecMaxWithIndex = W::maxWithIndex;
    t.vecMinWithIndex = W::minWithIndex;
    t.vecMean = W::mean;
    t.vecStdDev = W::stdDev;
    t.vecRms = W::rms;
    t.vecMaxInPlace = W::maxInPlace;
    t.vecAddInPlace = W::addInPlace;
    t.vecAddScalar = W::addScalar;
    t.vecSubInPlace = W::subInPlace;
    t.vecMulInPlace = W::mulInPlace;
    t.vecMulScalar = W::mulScalar;
    t.vecDivInPlace = W::divInPlace;
    t.vecMultiplyAccumulate = W::multiplyAccumulate;
    t.vecAbsInPlace = W::absInPlace;
    t.vecExpInPlace = W::expInPlace;
    t.vecSqrtInPlace = W::sqrtInPlace;
    t.vecLogFloored = W::logFloored;
    t.vecDot = W::dot;
    t.vecReplaceBelow = W::replaceBelow;
    t.vecReplaceAbove = W::replaceAbove;
    t.vecSplitToPacked = p.vecSplitToPacked;
    t.vecPackedToSplit = p.vecPackedToSplit;
    t.vecComplexAddInPlace = p.vecComplexAddInPlace;
    t.vecMulPackedSpectra = W::mulPackedSpectra;
    t.vecNoOp = p.vecNoOp;
    t.vecPhase = W::phase;
    t.vecComplexMulAdd = orvale::levels::sse2::complexMulAdd;
    t.vecMagnitude = W::magnitude;
    t.vecConjugate = p.vecConjugate;
    t.vecWrapPhase = wrapPhase;
    t.vecSinCos = W::sinCos;
}
} // namespace

int installAvxVectorOps(VectorOpTable& table)
{
    installBuild<Avx>(table, orvale::levels::avx::wrapPhase);
    table.createFft = createFftAvx;
    table.destroyFft = destroyFftAvx;
    return vectorLevelAvx;
}

int installSse4VectorOps(VectorOpTable& table)
{
    installBuild<Sse41>(table, orvale::levels::sse2::wrapPhase);
    table.createFft = createFftSse4;
    table.destroyFft = destroyFftSse4;
    return vectorLevelSse4;
}

int installSse3VectorOps(VectorOpTable& table)
{
    installBuild<Sse3>(table, orvale::levels::sse2::wrapPhase);
    table.createFft = createFftSse3;
    table.destroyFft = destroyFftSse3;
    return vectorLevelSse3;
}

int installSse2VectorOps(VectorOpTable& table)
{
    installBuild<Sse3>(table, orvale::levels::sse2::wrapPhase);
    table.createFft = createFftSse2;
    table.destroyFft = destroyFftSse2;
    return vectorLevelSse2;
}
