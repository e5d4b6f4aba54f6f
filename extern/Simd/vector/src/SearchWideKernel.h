#pragma once

#include "ElementAccess.h"

#include <cstdint>
#include <cstring>

/** The largest and smallest element of double and 16-bit integer arrays,
    with or without the index of its first occurrence, over a build's
    128-bit lane set (LanesF64, LanesS16). Nothing in the system calls them;
    they are the library's interface.

    The result is the sequential scan's, as for the float searches
    (SearchKernel.h): m = src[0], and an element replaces m only when it
    compares strictly beyond it. So a NaN element never becomes the result
    unless it is element 0, which then stays the result with index 0; of
    two zeros of opposite sign the value search may return either (they
    compare equal), the index search the first. Four accumulators seeded
    with src[0] keep the same rule lane by lane; the index search then looks
    for the first element comparing equal to the extremum and returns that
    element, bit for bit, with its index.

    findFirstEqual and findFirstBits have no length bound: their callers
    guarantee that the value occurs (it is the extremum of the same chunk).
*/
namespace orvale::simd::kernels
{
namespace
{

template <bool isMax, typename T>
T keepScalar(T running, T x)
{
    return (isMax ? x > running : x < running) ? x : running;
}

template <typename L, bool isMax>
typename L::Vec keepLanes(typename L::Vec running, typename L::Vec x)
{
    return L::select(isMax ? L::less(running, x) : L::less(x, running), x, running);
}

/** The extremum of n >= 1 elements by the scan rule. */
template <typename L, bool isMax>
typename L::Scalar extremum(const typename L::Scalar* src, long long n)
{
    using T = typename L::Scalar;
    using Vec = typename L::Vec;
    constexpr int perVector = 16 / sizeof(T);
    const T first = readAt(src);
    Vec acc[4] = {L::set1(first), L::set1(first), L::set1(first), L::set1(first)};
    long long i = 0;
    for (; n - i >= 4 * perVector; i += 4 * perVector)
        for (int k = 0; k < 4; ++k)
            acc[k] = keepLanes<L, isMax>(acc[k], L::load(src + i + k * perVector));
    for (; n - i >= perVector; i += perVector)
        acc[0] = keepLanes<L, isMax>(acc[0], L::load(src + i));
    for (int k = 1; k < 4; ++k)
        acc[0] = keepLanes<L, isMax>(acc[0], acc[k]);
    alignas(16) T lanes[perVector];
    L::store(lanes, acc[0]);
    T m = first;
    for (int j = 0; j < perVector; ++j)
        m = keepScalar<isMax>(m, lanes[j]);
    for (; i < n; ++i)
        m = keepScalar<isMax>(m, readAt(src + i));
    return m;
}

/** The index of the first element comparing equal to value; it must occur. */
template <typename L>
long long findFirstEqual(const typename L::Scalar* src, typename L::Scalar value)
{
    constexpr int perVector = 16 / sizeof(typename L::Scalar);
    const typename L::Vec v = L::set1(value);
    for (long long i = 0;; i += perVector)
    {
        const int lane = L::firstEqualLane(L::load(src + i), v);
        if (lane >= 0)
            return i + lane;
    }
}

/** The extremum of n >= 1 elements and its first index. */
template <typename L, bool isMax>
void extremumWithIndex(const typename L::Scalar* src, long long n, typename L::Scalar* out,
                       int* index)
{
    using T = typename L::Scalar;
    constexpr int perVector = 16 / sizeof(T);
    const T m = extremum<L, isMax>(src, n);
    long long k = 0;
    if (m == m) // a NaN result is element 0, which stays
    {
        const typename L::Vec v = L::set1(m);
        long long i = 0;
        for (; n - i >= perVector; i += perVector)
        {
            const int lane = L::firstEqualLane(L::load(src + i), v);
            if (lane >= 0)
                break;
        }
        while (!(readAt(src + i) == m))
            ++i;
        k = i;
    }
    const T found = readAt(src + k);
    std::memcpy(out, &found, sizeof found);
    *index = static_cast<int>(k);
}

/** The index of the first float whose bit pattern equals value's (so -0 and
    +0 differ and a NaN is found by its pattern); it must occur. */
inline int findFirstBits(const float* src, float value)
{
    std::uint32_t wanted;
    std::memcpy(&wanted, &value, sizeof wanted);
    for (int i = 0;; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, src + i, sizeof bits);
        if (bits == wanted)
            return i;
    }
}

} // namespace
} // namespace orvale::simd::kernels
