#pragma once

#include "ComplexMulKernel.h"
#include "DotKernel.h"
#include "EntryChecks.h"
#include "ExpKernel.h"
#include "LnKernel.h"
#include "MaxMinKernel.h"
#include "PhaseKernel.h"
#include "SearchKernel.h"
#include "SinCosKernel.h"
#include "SumKernel.h"

#include <Simd/SimdStatus.h>

/** The entries of the reductions, searches, logarithm, phase, sine and
    cosine, written once for every build: Entries::checked runs any kernel
    behind the common checks (the rows of ReductionMembers.inc call it), and
    the entries with rules beyond those checks are written out here. A build's
    translation unit instantiates Entries with its operations and exports the
    rows under their names:

    - Narrow: the 4-lane set (Ops128), for the kernels that are the same
      128-bit code in every build;
    - Natural: the build's own width (8 lanes in the AVX build), for the long
      searches and the sums, whose orders differ between AVX and SSE;
    - wide: true for the AVX build.

    Pointers are tested first in argument order (-8), then the count (-6);
    nothing is read or written on an error.
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename NarrowOps, typename NaturalOps, bool wide>
struct Entries
{
    using Narrow = NarrowOps;
    using Natural = NaturalOps;
    static constexpr bool isWide = wide;

    /** The entry of any kernel with the common checks: the pointers in
        argument order, then the count; the kernel runs only if both pass. */
    template <typename Kernel, typename... Pointers>
    static int checked(const Kernel& kernel, int n, const Pointers*... pointers)
    {
        if (const int status = checkArguments(n, pointers...); status != statusOk)
            return status;
        kernel();
        return statusOk;
    }

    /** The standard deviation entry over the build's kernel; n >= 2. */
    template <void (*kernel)(const float*, int, float*, int)>
    static int stdDev(const float* src, int n, float* out, int hint)
    {
        if (const int status = checkArguments(n, src, out); status != statusOk)
            return status;
        if (n < 2)
            return statusBadLength;
        kernel(src, n, out, hint);
        return statusOk;
    }

    template <bool isMax>
    static int withIndex(const float* src, int n, float* out, int* index)
    {
        if (const int status = checkArguments(n, src, out); status != statusOk)
            return status;
        if (index == nullptr)
        {
            *out = extremumValue<Narrow, isMax>(src, n);
            return statusOk;
        }
        if (n <= shortSearchLimit)
            searchShort<Narrow, isMax>(src, n, out, index);
        else if (wide)
            searchLanes<Natural, isMax>(src, n, out, index);
        else
            searchBlocks<Narrow, isMax>(src, n, out, index);
        return statusOk;
    }

    /** The logarithm entry over the build's kernel of any count, which
        borrows the entry's scratch. */
    template <LnChunkKernel inChunks>
    static int lnInPlace(float* srcDst, int n)
    {
        if (const int status = checkArguments(n, srcDst); status != statusOk)
            return status;
        alignas(16) unsigned char lnScratch[lnScratchBytes];
        const int kept = inChunks(srcDst, n, lnScratch);
        return kept == 0 ? statusOk : kept == lnFlagZero ? warnLnZero : warnLnNegative;
    }

    /** The AVX build's own 8-lane kernel with its large-argument path; the
        SSE builds' 4-lane one. Each build has its own copy of the scalar
        path: narrowScalar for the SSE builds, wideScalar for the AVX build. */
    template <SinCosScalarAt narrowScalar, SinCosScalarOne wideScalar>
    static int sinCos(const float* x, float* sinOut, float* cosOut, int n)
    {
        if constexpr (wide)
            return sinCosEntryWide<Natural, wideScalar>(x, sinOut, cosOut, n);
        else
            return sinCosEntryNarrow<Narrow, narrowScalar>(x, sinOut, cosOut, n);
    }
};

} // namespace
} // namespace orvale::simd::kernels
