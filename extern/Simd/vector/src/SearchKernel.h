#pragma once

#include "ElementAccess.h"

#include <cstdint>

/** The largest and smallest value of a float array, with or without the index
    of its first occurrence, written once for every build.

    The result of every path is defined by the sequential scan: m = src[0],
    k = 0, and an element replaces (m, k) only when it compares strictly
    beyond m. Hence ties report the first index, a NaN element never becomes
    the result (a comparison with NaN is false), and a NaN at element 0 stays
    the result with index 0. The vector paths reproduce that scan exactly, at
    every length and alignment, so all builds agree:

    - lane searches keep, per lane, the extremum and the start of the group
      it came from, and merge lanes by value, then by the smaller index;
    - block searches take the extremum of a 2048-element chunk seeded with
      the running extremum (so a NaN in the chunk cannot hide the chunk's
      true extremum) and look up the first element comparing equal to it
      only when it is strictly beyond the running one.

    The value-only search follows the same rule for NaN; of two zeros of
    opposite sign it may return either, since they compare equal.

    The per-build traits supply (Vec of `width` floats):
    @code
    static constexpr int width;
    static Vec loadU (const float*), loadA (const float*);
    static Vec set1 (float);
    static Vec max (Vec a, Vec b);           // a > b ? a : b per lane (b for NaN)
    static Vec min (Vec a, Vec b);           // a < b ? a : b per lane (b for NaN)
    static Vec less (Vec, Vec), equal (Vec, Vec);   // ordered comparisons
    static Vec select (Vec mask, Vec a, Vec b);
    static Vec fromBits (int);               // the int's bit pattern in every lane
    static Vec addToBits (Vec, int);         // lanes' patterns plus an int
    static int maskBits (Vec);
    static void storeU (float*, Vec);
    @endcode
*/
namespace orvale::simd::kernels
{
// Internal linkage: every build's translation unit gets its own copy, so no
// instantiation compiled for a wider instruction set can reach another build.
namespace
{

/** Elements up to 33 are searched inside the entry; longer arrays go to the build's long search. */
constexpr int shortSearchLimit = 33;

/** Elements per chunk of the block search. */
constexpr int searchChunk = 2048;

template <bool isMax>
bool beyond(float x, float m)
{
    return isMax ? x > m : x < m;
}

template <typename Ops, bool isMax>
typename Ops::Vec keepBeyond(typename Ops::Vec x, typename Ops::Vec running)
{
    // max/min return their second operand unless the first is strictly
    // beyond it, so a NaN element never replaces the running value.
    return isMax ? Ops::max(x, running) : Ops::min(x, running);
}

/** Sequential scan of src[begin, end) from (m, k). */
template <bool isMax>
void scanSequential(const float* src, int begin, int end, float& m, int& k)
{
    for (int i = begin; i < end; ++i)
    {
        if (beyond<isMax>(src[i], m))
        {
            m = src[i];
            k = i;
        }
    }
}

/** Lane search over src[begin, end), end - begin a multiple of Ops::width, from (m, k). */
template <typename Ops, bool isMax>
void scanLanes(const float* src, int begin, int end, float& m, int& k)
{
    using Vec = typename Ops::Vec;
    constexpr int w = Ops::width;
    // Each lane keeps the start of the group its extremum came from; the
    // lane number is added at the end. Bit patterns in float lanes keep the
    // indices exact without integer vector arithmetic, which AVX lacks.
    // Two independent sets of lanes (even and odd groups) halve the chain of
    // dependent comparisons that bounds the loop's speed.
    int laneBase[w];
    for (int j = 0; j < w; ++j)
        laneBase[j] = k - j;
    Vec bestA = Ops::set1(m), bestB = bestA;
    Vec baseA = Ops::loadU(reinterpret_cast<const float*>(laneBase)), baseB = baseA;
    // The group starts run as a vector of their own: a broadcast per step
    // lets the compiler take the index blend apart lane by lane.
    Vec startA = Ops::fromBits(begin), startB = Ops::fromBits(begin + w);
    auto step = [](const float* x, Vec start, Vec& best, Vec& base)
    {
        const Vec v = Ops::loadU(x);
        const Vec mask = isMax ? Ops::less(best, v) : Ops::less(v, best);
        best = Ops::select(mask, v, best);
        base = Ops::select(mask, start, base);
    };
    int i = begin;
    for (; i + 2 * w <= end; i += 2 * w)
    {
        step(src + i, startA, bestA, baseA);
        step(src + i + w, startB, bestB, baseB);
        startA = Ops::addToBits(startA, 2 * w);
        startB = Ops::addToBits(startB, 2 * w);
    }
    if (i < end)
        step(src + i, startA, bestA, baseA);
    auto merge = [&](Vec best, Vec base)
    {
        float values[w];
        int bases[w];
        Ops::storeU(values, best);
        Ops::storeU(reinterpret_cast<float*>(bases), base);
        for (int j = 0; j < w; ++j)
        {
            const int index = bases[j] + j;
            if (beyond<isMax>(values[j], m) || (values[j] == m && index < k))
            {
                m = values[j];
                k = index;
            }
        }
    };
    merge(bestA, baseA);
    merge(bestB, baseB);
}

/** Search of up to shortSearchLimit elements: lanes of Ops::width after an alignment head. */
template <typename Ops, bool isMax>
void searchShort(const float* src, int n, float* outValue, int* outIndex)
{
    float m = src[0];
    int k = 0;
    const float* q = src + 1;
    int done = 1;
    if (fourByteAligned(q))
    {
        const int head = elementsToByteBoundary(q, 4 * Ops::width);
        if (n - 1 >= head + 2 * Ops::width)
        {
            scanSequential<isMax>(src, 1, 1 + head, m, k);
            const int groups = (n - 1 - head) / Ops::width;
            scanLanes<Ops, isMax>(src, 1 + head, 1 + head + groups * Ops::width, m, k);
            done = 1 + head + groups * Ops::width;
        }
    }
    scanSequential<isMax>(src, done, n, m, k);
    *outValue = m;
    *outIndex = k;
}

/** Lane search over a whole array (the AVX build's long search). */
template <typename Ops, bool isMax>
void searchLanes(const float* src, int n, float* outValue, int* outIndex)
{
    float m = src[0];
    int k = 0;
    int i = 1;
    if (fourByteAligned(src))
    {
        const int head = elementsToByteBoundary(src + 1, 4 * Ops::width);
        const int headEnd = head + 1 < n ? head + 1 : n;
        scanSequential<isMax>(src, 1, headEnd, m, k);
        const int groups = (n - headEnd) / Ops::width;
        scanLanes<Ops, isMax>(src, headEnd, headEnd + groups * Ops::width, m, k);
        i = headEnd + groups * Ops::width;
    }
    scanSequential<isMax>(src, i, n, m, k);
    *outValue = m;
    *outIndex = k;
}

/** Extremum of m and the non-NaN elements of an aligned chunk of 8j elements. */
template <typename Ops, bool isMax>
float chunkExtremum(const float* src, int n, float m)
{
    using Vec = typename Ops::Vec;
    Vec a = Ops::set1(m);
    Vec b = a;
    for (int i = 0; i < n; i += 2 * Ops::width)
    {
        a = keepBeyond<Ops, isMax>(Ops::loadA(src + i), a);
        b = keepBeyond<Ops, isMax>(Ops::loadA(src + i + Ops::width), b);
    }
    a = keepBeyond<Ops, isMax>(b, a);
    float lanes[Ops::width];
    Ops::storeU(lanes, a);
    float r = lanes[0];
    for (int j = 1; j < Ops::width; ++j)
        r = beyond<isMax>(lanes[j], r) ? lanes[j] : r;
    return r;
}

/** Index of the first element of an aligned chunk comparing equal to value, which must occur. */
template <typename Ops>
int findFirstEqual(const float* src, float value)
{
    const typename Ops::Vec v = Ops::set1(value);
    for (int i = 0;; i += 2 * Ops::width)
    {
        const int low = Ops::maskBits(Ops::equal(Ops::loadA(src + i), v));
        const int high = Ops::maskBits(Ops::equal(Ops::loadA(src + i + Ops::width), v));
        const int mask = low | (high << Ops::width);
        if (mask != 0)
            return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
}

/** Block search (the SSE builds' long search). */
template <typename Ops, bool isMax>
void searchBlocks(const float* src, int n, float* outValue, int* outIndex)
{
    float m = src[0];
    int k = 0;
    int i = 1;
    constexpr unsigned vectorBytes = 4 * Ops::width;
    while (i < n && (reinterpret_cast<std::uintptr_t>(src + i) & (vectorBytes - 1)) != 0)
    {
        scanSequential<isMax>(src, i, i + 1, m, k);
        ++i;
    }
    const int group = 2 * Ops::width;
    int whole = (n - i) - (n - i) % group;
    while (whole > 0)
    {
        const int count = whole > searchChunk ? searchChunk : whole;
        const float b = chunkExtremum<Ops, isMax>(src + i, count, m);
        if (beyond<isMax>(b, m))
        {
            k = i + findFirstEqual<Ops>(src + i, b);
            m = src[k];
        }
        i += count;
        whole -= count;
    }
    scanSequential<isMax>(src, i, n, m, k);
    *outValue = m;
    *outIndex = k;
}

/** Value-only extremum; the lanes start at src[0] so that NaN elements are passed over. */
template <typename Ops, bool isMax>
float extremumValue(const float* src, long long n)
{
    using Vec = typename Ops::Vec;
    constexpr int w = Ops::width;
    float r = src[0];
    long long i = 1;
    if (fourByteAligned(src))
    {
        while (i < n && (reinterpret_cast<std::uintptr_t>(src + i) & (4 * w - 1)) != 0)
        {
            r = beyond<isMax>(src[i], r) ? src[i] : r;
            ++i;
        }
    }
    if (n - i >= w)
    {
        Vec a0 = Ops::set1(r), a1 = a0, a2 = a0, a3 = a0;
        for (; n - i >= 4 * w; i += 4 * w)
        {
            a0 = keepBeyond<Ops, isMax>(Ops::loadU(src + i), a0);
            a1 = keepBeyond<Ops, isMax>(Ops::loadU(src + i + w), a1);
            a2 = keepBeyond<Ops, isMax>(Ops::loadU(src + i + 2 * w), a2);
            a3 = keepBeyond<Ops, isMax>(Ops::loadU(src + i + 3 * w), a3);
        }
        for (; n - i >= w; i += w)
            a0 = keepBeyond<Ops, isMax>(Ops::loadU(src + i), a0);
        a0 = keepBeyond<Ops, isMax>(a1, a0);
        a2 = keepBeyond<Ops, isMax>(a3, a2);
        a0 = keepBeyond<Ops, isMax>(a2, a0);
        float lanes[w];
        Ops::storeU(lanes, a0);
        for (int j = 0; j < w; ++j)
            r = beyond<isMax>(lanes[j], r) ? lanes[j] : r;
    }
    for (; i < n; ++i)
        r = beyond<isMax>(src[i], r) ? src[i] : r;
    return r;
}

} // namespace
} // namespace orvale::simd::kernels
