#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

/** The one loop of the element-wise kernels: a step written once, as a rule
    on whole vectors, is run over elements [0, n) of a destination and of the
    arrays read beside it.

    The loop hands the step a position, which reads and writes the vector of
    every array at the same element index:
    - a whole vector (Whole) for every full vector of lanes from the
      destination's boundary on, `unroll` of them per turn;
    - one element alone (One), in every lane of a vector, for each element
      before that boundary and after the last whole vector: the step sees
      the copies but only the first lane is written back, so the head and
      the tail go through the same rule as the body and no access reaches
      outside [0, n). Copies, not zeros: a copy raises no floating-point
      flag that its element did not raise already. A broadcast keeps these
      elements in registers, where a vector assembled in memory would stall
      its load behind the narrower stores before it.
    Each element thus gets the same bits at any count, alignment or position.

    A step reads with `at.read(p)` (any array, unaligned), `at.readDst(p)`
    (the array the loop is aligned to), writes with `at.write(p, v)`, and
    `at.writeChanged(p, m, v)` writes v only into the lanes set in mask m.
    @code
    elementwiseLoop<FloatLanes<Ops>, 2, Stores::aligned>(n, headOf<FloatLanes<Ops>>(dst, 16),
        Stores::aligned,
        [&](const auto& at) { at.write(dst, Ops::add(at.readDst(dst), at.read(src))); });
    @endcode

    Lanes supplies Vec, elementBytes, load and store (unaligned, on untyped
    pointers), broadcast (one element into every lane) and storeFirst (the
    first element back); loadAligned, storeAligned, storeStream, maskBits and
    storeMasked where a loop asks for them. Internal linkage: each
    build's translation unit compiles its own copy with its own instruction
    set.
*/
namespace orvale::simd::kernels
{
namespace
{

/** How the whole vectors of the body are stored. */
enum class Stores
{
    unaligned,
    aligned,   // the destination's whole vectors sit on the lanes' alignment
    streaming, // aligned, non-temporal; the caller fences after the loop
};

/** A build's float Ops as the loop's lanes. */
template <typename Ops>
struct FloatLanes
{
    using Vec = typename Ops::Vec;
    static constexpr int elementBytes = 4;

    static Vec load(const void* p) { return Ops::loadU(static_cast<const float*>(p)); }
    static void store(void* p, Vec v) { Ops::storeU(static_cast<float*>(p), v); }
    static Vec loadAligned(const void* p) { return Ops::loadA(static_cast<const float*>(p)); }
    static void storeAligned(void* p, Vec v) { Ops::storeA(static_cast<float*>(p), v); }
    static void storeStream(void* p, Vec v) { Ops::storeStream(static_cast<float*>(p), v); }
    static int maskBits(Vec m) { return Ops::maskBits(m); }
    static void storeMasked(void* p, Vec m, Vec v)
    {
        Ops::storeMasked(static_cast<float*>(p), m, v);
    }
    static Vec broadcast(const void* p)
    {
        float x;
        std::memcpy(&x, p, sizeof x);
        return Ops::set1(x);
    }
    static void storeFirst(void* p, Vec v)
    {
        const float x = Ops::first(v);
        std::memcpy(p, &x, sizeof x);
    }
};

template <typename Lanes>
constexpr int lanesPerVector = static_cast<int>(sizeof(typename Lanes::Vec)) / Lanes::elementBytes;

template <typename Lanes>
const unsigned char* elementAt(const void* p, long long i)
{
    return static_cast<const unsigned char*>(p) + i * Lanes::elementBytes;
}

template <typename Lanes>
unsigned char* elementAt(void* p, long long i)
{
    return static_cast<unsigned char*>(p) + i * Lanes::elementBytes;
}

/** The whole vector of lanes at element i. */
template <typename Lanes, Stores stores>
struct Whole
{
    using Vec = typename Lanes::Vec;
    long long i;

    Vec read(const void* p) const { return Lanes::load(elementAt<Lanes>(p, i)); }
    Vec readDst(const void* p) const
    {
        if constexpr (stores == Stores::unaligned)
            return read(p);
        else
            return Lanes::loadAligned(elementAt<Lanes>(p, i));
    }
    void write(void* p, Vec v) const
    {
        if constexpr (stores == Stores::streaming)
            Lanes::storeStream(elementAt<Lanes>(p, i), v);
        else if constexpr (stores == Stores::aligned)
            Lanes::storeAligned(elementAt<Lanes>(p, i), v);
        else
            Lanes::store(elementAt<Lanes>(p, i), v);
    }
    void writeChanged(void* p, Vec m, Vec v) const
    {
        Lanes::storeMasked(elementAt<Lanes>(p, i), m, v);
    }
};

/** The element at i alone, in every lane of a vector. */
template <typename Lanes>
struct One
{
    using Vec = typename Lanes::Vec;
    long long i;

    Vec read(const void* p) const { return Lanes::broadcast(elementAt<Lanes>(p, i)); }
    Vec readDst(const void* p) const { return read(p); }
    void write(void* p, Vec v) const { Lanes::storeFirst(elementAt<Lanes>(p, i), v); }
    void writeChanged(void* p, Vec m, Vec v) const
    {
        if (Lanes::maskBits(m) & 1)
            write(p, v);
    }
};

/** Elements from dst to its next boundary of the lanes' `bytes` (a power of
    two), or 0 for a dst off the element grid, which never reaches one and
    runs unaligned throughout. */
template <typename Lanes>
int headOf(const void* dst, unsigned bytes)
{
    const unsigned offset =
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dst) & (bytes - 1));
    return offset % Lanes::elementBytes == 0
               ? static_cast<int>((bytes - offset) & (bytes - 1)) / Lanes::elementBytes
               : 0;
}

template <typename Lanes, int unroll, Stores stores, typename Step>
long long wholeVectors(long long i, long long n, const Step& step)
{
    constexpr int w = lanesPerVector<Lanes>;
    // Bounds fixed before the loops: a bound recomputed from n - i every turn
    // costs the short loops a third of their speed.
    const long long turns = i + (n - i) / (unroll * w) * (unroll * w);
    for (; i < turns; i += unroll * w)
        for (int k = 0; k < unroll; ++k)
            step(Whole<Lanes, stores>{i + k * w});
    const long long vectors = i + (n - i) / w * w;
    for (; i < vectors; i += w)
        step(Whole<Lanes, stores>{i});
    return i;
}

/** step over [0, n): the first `head` elements (fewer than a vector) one
    at a time, whole vectors stored as `stores` says, the rest one at a time. Only the
    store kinds up to `widest` are compiled, so lanes need supply no more. */
template <typename Lanes, int unroll, Stores widest, typename Step>
void elementwiseLoop(int n, int head, Stores stores, const Step& step)
{
    head = head < n ? head : n;
    long long i = 0;
    for (; i < head; ++i)
        step(One<Lanes>{i});
    // std::min keeps a branch that cannot be taken from naming a store kind
    // the lanes lack.
    if (widest >= Stores::streaming && stores == Stores::streaming)
        i = wholeVectors<Lanes, unroll, std::min(widest, Stores::streaming)>(i, n, step);
    else if (widest >= Stores::aligned && stores == Stores::aligned)
        i = wholeVectors<Lanes, unroll, std::min(widest, Stores::aligned)>(i, n, step);
    else
        i = wholeVectors<Lanes, unroll, Stores::unaligned>(i, n, step);
    for (; i < n; ++i)
        step(One<Lanes>{i});
}

} // namespace
} // namespace orvale::simd::kernels
