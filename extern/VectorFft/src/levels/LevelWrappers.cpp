#include "../CorvfFFTSimd.h"
#include "../ProcessorLevels.h"
#include "LevelKernels.h"

#include "VectorFft/AlignedMemory.h"

#include <EntryTables.h>

#include <cmath>
#include <cstddef>
#include <new>

// The wrappers put the SIMD builds' entries behind the table's slots: they
// reorder the arguments, drop the status and add what the table's contract
// needs beyond the entry. One template serves every build; a build is its
// table of entries (EntryTables.h), named at compile time so that every
// wrapper calls its entry directly. The SSE2 and SSE3 levels share the SSE3
// build, whose entries are SSE2 code throughout. This file is compiled for the x86-64 baseline: the
// entries carry their own instruction sets.

namespace
{
using orvale::simd::BuildEntries;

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

template <const BuildEntries& B, std::size_t alignment>
struct Wrappers
{
    static float* alloc(int n)
    {
        if (n < 0)
            throw std::bad_array_new_length();
        return static_cast<float*>(
            allocateAligned(static_cast<std::size_t>(n) * sizeof(float), alignment));
    }
    static void zero(float* x, int n) { B.zero(x, n); }
    static void maxWithIndex(const float* x, float* max, int* index, int n)
    {
        if (n <= 0)
            return portable().vecMaxWithIndex(x, max, index, n);
        B.maxWithIndex(x, n, max, index);
    }
    static void minWithIndex(const float* x, float* min, int* index, int n)
    {
        if (n <= 0)
            return portable().vecMinWithIndex(x, min, index, n);
        B.minWithIndex(x, n, min, index);
    }
    static void mean(const float* x, float* out, int n)
    {
        if (n <= 0)
            return portable().vecMean(x, out, n);
        B.mean(x, n, out, 1);
    }
    static void stdDev(const float* x, float* out, int n)
    {
        if (n < 2)
            return portable().vecStdDev(x, out, n);
        B.stdDev(x, n, out, 1);
    }
    static void rms(const float* x, float* out, int n)
    {
        if (n <= 0)
            return portable().vecRms(x, out, n);
        float norm = 0.0f;
        B.l2Norm(x, n, &norm);
        *out = norm / std::sqrt(static_cast<float>(n));
    }
    static void maxInPlace(float* dst, const float* src, int n) { B.maxInPlace(src, dst, n); }
    static void addInPlace(float* dst, const float* src, int n) { B.addInPlace(src, dst, n); }
    static void addScalar(float* x, float c, int n) { B.addScalar(c, x, n); }
    static void subInPlace(float* dst, const float* src, int n) { B.subInPlace(src, dst, n); }
    static void mulInPlace(float* dst, const float* src, int n) { B.mulInPlace(src, dst, n); }
    static void mulScalar(float* x, float c, int n) { B.mulScalar(c, x, n); }
    static void divInPlace(float* dst, const float* src, int n) { B.divInPlace(src, dst, n); }
    static void multiplyAccumulate(float* dst, const float* a, const float* b, int n)
    {
        B.multiplyAccumulate(a, b, dst, n);
    }
    static void absInPlace(float* x, int n) { B.absInPlace(x, n); }
    static void expInPlace(float* x, int n) { B.expInPlace(x, n); }
    static void sqrtInPlace(float* x, int n) { B.sqrtInPlace(x, n); }
    static void logFloored(float* x, float floor, float replacement, int n)
    {
        B.replaceBelow(x, n, floor, replacement);
        B.lnInPlace(x, n);
    }
    static void dot(const float* a, const float* b, float* out, int n)
    {
        if (n <= 0)
            return portable().vecDot(a, b, out, n);
        B.dot(a, b, n, out);
    }
    static void replaceBelow(float* x, float level, float value, int n)
    {
        B.replaceBelow(x, n, level, value);
    }
    static void replaceAbove(float* x, float level, float value, int n)
    {
        B.replaceAbove(x, n, level, value);
    }
    static void mulPackedSpectra(float* dst, const float* src, int nBins)
    {
        if (nBins > 0)
            B.mulPackedSpectra(src, dst, 2 * nBins);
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
            B.phase(out, out, nBins);
        }
        else if (nBins > 1)
        {
            B.phase(packed + 2, out + 1, nBins - 1);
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
            B.magnitude(out, out, nBins);
        }
        else if (nBins > 1)
        {
            B.magnitude(packed + 2, out + 1, nBins - 1);
        }
        out[0] = std::fabs(dc);
    }
    static void sinCos(float* sinOut, float* cosOut, const float* x, int n)
    {
        B.sinCos(x, sinOut, cosOut, n);
    }
};

template <const BuildEntries& B, std::size_t alignment>
void installBuild(VectorOpTable& t, void (*wrapPhase)(float*, const float*, int))
{
    using W = Wrappers<B, alignment>;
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
    installBuild<orvale::simd::avxEntries, 32>(table, orvale::levels::avx::wrapPhase);
    table.createFft = createFftAvx;
    table.destroyFft = destroyFftAvx;
    return vectorLevelAvx;
}

int installSse4VectorOps(VectorOpTable& table)
{
    installBuild<orvale::simd::sse41Entries, 16>(table, orvale::levels::sse2::wrapPhase);
    table.createFft = createFftSse4;
    table.destroyFft = destroyFftSse4;
    return vectorLevelSse4;
}

int installSse3VectorOps(VectorOpTable& table)
{
    installBuild<orvale::simd::sse3Entries, 16>(table, orvale::levels::sse2::wrapPhase);
    table.createFft = createFftSse3;
    table.destroyFft = destroyFftSse3;
    return vectorLevelSse3;
}

int installSse2VectorOps(VectorOpTable& table)
{
    installBuild<orvale::simd::sse3Entries, 16>(table, orvale::levels::sse2::wrapPhase);
    table.createFft = createFftSse2;
    table.destroyFft = destroyFftSse2;
    return vectorLevelSse2;
}
