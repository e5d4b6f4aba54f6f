#pragma once

#include "FftBlockKernel.h"
#include "FftBlockedKernel.h"
#include "FftRealRoutines.h"
#include "FftRecord.h"
#include "FftSharedTables.h"
#include "FftSmallKernels.h"

#include <Simd/SimdFft.h>
#include <Simd/SimdStatus.h>

#include <cstring>

/** The four entries of the SIMD real FFT, written once for every build.

    Build traits, beyond those of the kernels: firstOrder and lastOrder (the
    real orders the build serves), scale(c, p, n) (the build's own
    simdMulScalar) and Quad::rsqrtEstimate(x); for the small orders
    firstRadixOrder (orders 0 to 4 run a real kernel, the orders from 5 up to
    it a complex kernel and the split step), lastSmallComplexOrder, SmallStyle
    and smallKernel(index); bitReversedOrder, an order the radix path serves
    by permutation and block kernel instead (0 for none); blockedFrom, the
    first real order of the blocked path, which runs up to lastOrder; and the
    build's routines of FftRealRoutines.h under their library names, which
    set-up and transforms call: sineTable, radixTwiddles, postTwiddles,
    preTwiddles, postProcess and preProcess.
*/
namespace orvale::simd::fft
{
static constexpr bool validScaleFlag(int flag)
{
    return flag == fftScaleForward || flag == fftScaleInverse || flag == fftScaleSqrtBoth ||
           flag == fftScaleNone;
}

template <typename Build>
bool servedOrder(int order)
{
    return order >= Build::firstOrder && order <= Build::lastOrder;
}

template <typename Build>
int querySizes(int order, int flag, int /*hint*/, int* specBytes, int* initBytes, int* workBytes)
{
    if (order < 0 || order > 30)
        return statusBadFftOrder;
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr)
        return statusNullPointer;
    if (!validScaleFlag(flag))
        return statusBadFftFlag;
    if (order > 29 || !servedOrder<Build>(order))
        return statusBadFftOrder;
    const FftSizes sizes =
        order < Build::firstRadixOrder ? smallOrderSizes(order, Build::twoLevelFrom)
        : order < Build::blockedFrom
            ? radixPathSizes(order, Build::twoLevelFrom)
            : blockedPathSizes(order, Build::twoLevelFrom, blockedSizes<Build>(order - 1));
    *specBytes = sizes.specBytes;
    *initBytes = sizes.initBytes;
    *workBytes = sizes.workBytes;
    return statusOk;
}

template <typename Build>
int initRecord(SimdFftSpec** out, int order, int flag, int hint, void* specMem, void* initBuf)
{
    if (out == nullptr)
        return statusNullPointer;
    if (order < 0 || order > 29 || !servedOrder<Build>(order))
        return statusBadFftOrder;
    if (specMem == nullptr)
        return statusNullPointer;

    // The identity word is written last: a record whose set-up stops early
    // reads as no record at all, also to a caller that kept an older pointer
    // to this memory.
    auto* record = alignUp32(static_cast<SimdFftSpec*>(specMem));
    Build::clearBytes(record, kSimdFftHeaderBytes);
    record->order = order;
    record->hint = hint;
    const int64_t n = int64_t(1) << order;
    switch (flag)
    {
    case fftScaleNone:
        break;
    case fftScaleForward:
    case fftScaleInverse:
        record->scaleForward = flag == fftScaleForward ? 1 : 0;
        record->scaleInverse = flag == fftScaleInverse ? 1 : 0;
        record->scaleFactor = 1.0f / static_cast<float>(n);
        break;
    case fftScaleSqrtBoth:
    {
        // One Newton-Raphson step on the processor's estimate, in this order.
        const float size = static_cast<float>(n);
        const float d = Build::Quad::rsqrtEstimate(size);
        record->scaleForward = 1;
        record->scaleInverse = 1;
        record->scaleFactor = d * (size * d * d - 3.0f) * -0.5f;
        break;
    }
    default:
        return statusBadFftFlag;
    }
    if (order <= 4)
    {
        // The real kernels need no table and no work buffer.
        record->identity = kSimdFftSpecId;
        *out = record;
        return statusOk;
    }
    if (order > 10 && initBuf == nullptr)
        return statusNullPointer;

    const float* sines = simdFftSineTable1024;
    int tableOrder = 10;
    if (order > 10)
    {
        sines = alignUp32(static_cast<float*>(initBuf));
        Build::sineTable(order, alignUp32(static_cast<float*>(initBuf)));
        tableOrder = order;
    }
    const int complexOrder = order - 1;
    auto* headerEnd = reinterpret_cast<char*>(record) + kSimdFftHeaderBytes;
    auto* bitReverse = reinterpret_cast<int32_t*>(headerEnd);
    float* post = alignUp32(reinterpret_cast<float*>(headerEnd));
    if (order >= Build::blockedFrom)
        post = initBlocked<Build>(record, complexOrder, sines, tableOrder, bitReverse);
    else if (order >= Build::firstRadixOrder)
    {
        auto* radix = reinterpret_cast<float*>(buildBitReverseTable(complexOrder, bitReverse));
        post = Build::radixTwiddles(complexOrder, sines, tableOrder, radix);
        record->workBytes = static_cast<int32_t>(roundUp32(8 * (n / 2)));
        record->bitReverseTable = bitReverse;
        record->radixTwiddles = radix;
    }
    float* pre = Build::postTwiddles(order, sines, tableOrder, post);
    Build::preTwiddles(order, sines, tableOrder, pre);

    record->realPostTwiddles = post;
    record->realPreTwiddles = pre;
    record->identity = kSimdFftSpecId;
    *out = record;
    return statusOk;
}

/** The transform's scratch: the caller's work rounded up to 32 bytes, or a
    buffer of its own, given back at the end of the call. A template, like
    everything here, so each build keeps its own copy. */
template <typename Build>
class WorkBuffer
{
public:
    WorkBuffer(void* work, int bytes)
    {
        if (bytes <= 0)
            return;
        if (work != nullptr)
            buffer = alignUp32(static_cast<float*>(work));
        else
        {
            buffer = static_cast<float*>(simdFftAllocWork(bytes));
            owned = buffer != nullptr;
        }
    }
    ~WorkBuffer()
    {
        if (owned)
            simdFftFreeWork(buffer);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    float* get() const { return buffer; }

private:
    float* buffer = nullptr;
    bool owned = false;
};

/** The checks both directions share; statusOk when the transform may run. */
template <typename Build>
int checkTransform(const float* src, const float* dst, const SimdFftSpec* spec)
{
    if (spec == nullptr)
        return statusNullPointer;
    if (spec->identity != kSimdFftSpecId)
        return statusNotFftSpec;
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    // A record of another build may carry an order this build has no path for.
    if (!servedOrder<Build>(spec->order))
        return statusBadFftOrder;
    return statusOk;
}

template <typename Build>
int forwardTransform(const float* src, float* dst, const SimdFftSpec* spec, void* work)
{
    if (const int status = checkTransform<Build>(src, dst, spec); status != statusOk)
        return status;
    if (spec->order <= 4)
    {
        smallRealTransform<Build, false>(src, dst, spec);
        return statusOk;
    }
    const WorkBuffer<Build> buffer(work, spec->workBytes);
    if (spec->workBytes > 0 && buffer.get() == nullptr)
        return statusNoMemory;

    const int64_t n = int64_t(1) << spec->order;
    if (spec->order < Build::firstRadixOrder)
        smallComplexTransform<Build, false>(src, dst, spec);
    else if (spec->order >= Build::blockedFrom)
        blockedTransform<Build, false>(spec, src, dst, spec->order - 1, buffer.get());
    else
    {
        if (spec->order == Build::bitReversedOrder)
            bitReversedTransform<Build, false>(src, dst, n / 2, spec->radixTwiddles,
                                               spec->bitReverseTable, buffer.get());
        else
            radixTransform<Build, false>(src, dst, n / 2, spec->radixTwiddles,
                                         spec->bitReverseTable, buffer.get());
        if (spec->scaleForward != 0)
            Build::scale(spec->scaleFactor, dst, static_cast<int>(n));
    }
    const float a = dst[0], b = dst[1];
    dst[0] = b + a;
    dst[1] = a - b;
    Build::postProcess(dst, static_cast<int>(n / 2), 1, spec->realPostTwiddles);
    return statusOk;
}

template <typename Build>
int inverseTransform(const float* src, float* dst, const SimdFftSpec* spec, void* work)
{
    if (const int status = checkTransform<Build>(src, dst, spec); status != statusOk)
        return status;
    if (spec->order <= 4)
    {
        smallRealTransform<Build, true>(src, dst, spec);
        return statusOk;
    }
    const WorkBuffer<Build> buffer(work, spec->workBytes);
    if (spec->workBytes > 0 && buffer.get() == nullptr)
        return statusNoMemory;

    const int64_t n = int64_t(1) << spec->order;
    const float a = src[0], b = src[1];
    // Slot 0 is read first: the merge step leaves it alone, so src may be dst.
    Build::preProcess(src, dst, static_cast<int>(n / 2), -1, spec->realPreTwiddles);
    dst[0] = a + b;
    dst[1] = a - b;
    if (spec->order < Build::firstRadixOrder)
        smallComplexTransform<Build, true>(dst, dst, spec);
    else if (spec->order >= Build::blockedFrom)
        // The blocked path scales its leaves itself.
        blockedTransform<Build, true>(spec, dst, dst, spec->order - 1, buffer.get());
    else
    {
        if (spec->order == Build::bitReversedOrder)
            bitReversedTransform<Build, true>(dst, dst, n / 2, spec->radixTwiddles,
                                              spec->bitReverseTable, buffer.get());
        else
            radixTransform<Build, true>(dst, dst, n / 2, spec->radixTwiddles, spec->bitReverseTable,
                                        buffer.get());
        if (spec->scaleInverse != 0)
            Build::scale(spec->scaleFactor, dst, static_cast<int>(n));
    }
    return statusOk;
}

} // namespace orvale::simd::fft

/** Defines a build's four entries, for the build's own translation unit
    (whose traits live in its unnamed namespace; its small-kernel table is
    made of its named kernels, FftSmallKernelWrappers.h). The exported names
    are spelled out, so a search finds where each is made. */
#define ORV_FFT_ENTRIES(Build, querySizesName, initName, forwardName, inverseName)                 \
    int querySizesName(int order, int flag, int hint, int* specBytes, int* initBytes,              \
                       int* workBytes)                                                             \
    {                                                                                              \
        return orvale::simd::fft::querySizes<Build>(order, flag, hint, specBytes, initBytes,       \
                                                    workBytes);                                    \
    }                                                                                              \
    int initName(SimdFftSpec** spec, int order, int flag, int hint, void* specMem, void* initBuf)  \
    {                                                                                              \
        return orvale::simd::fft::initRecord<Build>(spec, order, flag, hint, specMem, initBuf);    \
    }                                                                                              \
    int forwardName(const float* src, float* dst, const SimdFftSpec* spec, void* work)             \
    {                                                                                              \
        return orvale::simd::fft::forwardTransform<Build>(src, dst, spec, work);                   \
    }                                                                                              \
    int inverseName(const float* src, float* dst, const SimdFftSpec* spec, void* work)             \
    {                                                                                              \
        return orvale::simd::fft::inverseTransform<Build>(src, dst, spec, work);                   \
    }
