#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

/** The one loop of the element-wise kernels: a step written once, as a rule
    on whole vectors, is run over elements [0, n) of a destination and of the
    arrays read beside it.

    The loop hands the step a position, which reads and writes the vector of
    every array at the same element index:
    - a whole vector (Whole) for every full vector of lanes from the
      destination's boundary on, `unroll` of them per turn;
    - a part vector (Part) for the elements before that boundary and after
      the last whole vector: its missing lanes are copies of the position's
      first element, which the step sees but never writes back, so the head
      and the tail go through the same rule as the body and no access
      reaches outside [0, n). Copies, not zeros: a copy raises no floating-
      point flag that its element did not raise already. Lanes that can
      broadcast an element take each of these elements alone instead (One),
      in every lane, which is the same rule on the same copies.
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
    pointers); loadAligned, storeAligned, storeStream, maskBits and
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

/** The first `count` elements from element i (0 < count < perVector) in a
    vector of their own. */
template <typename Lanes>
struct Part
{
    using Vec = typename Lanes::Vec;
    static constexpr int size = Lanes::elementBytes;
    long long i;
    int count;

    Vec read(const void* p) const
    {
        const unsigned char* q = elementAt<Lanes>(p, i);
        alignas(32) unsigned char lanes[sizeof(Vec)];
        for (int j = 0; j < lanesPerVector<Lanes>; ++j)
            std::memcpy(lanes + j * size, q + (j < count ? j : 0) * size, size);
        return Lanes::load(lanes);
    }
    Vec readDst(const void* p) const { return read(p); }
    void write(void* p, Vec v) const
    {
        alignas(32) unsigned char lanes[sizeof(Vec)];
        Lanes::store(lanes, v);
        std::memcpy(elementAt<Lanes>(p, i), lanes, static_cast<std::size_t>(count) * size);
    }
    void writeChanged(void* p, Vec m, Vec v) const
    {
        alignas(32) unsigned char lanes[sizeof(Vec)];
        Lanes::store(lanes, v);
        const int changed = Lanes::maskBits(m);
        unsigned char* q = elementAt<Lanes>(p, i);
        for (int j = 0; j < count; ++j)
            if ((changed >> j) & 1)
                std::memcpy(q + j * size, lanes + j * size, size);
    }
};

/** The element at i alone, in every lane of a vector: the part of lanes
    that can broadcast one element and store their first lane. Each element
    of a part then costs a few instructions, where assembling the part in
    memory would stall a vector load on the narrower stores before it. */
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

template <typename Lanes, typename = void>
constexpr bool broadcasts = false;
template <typename Lanes>
constexpr bool broadcasts<Lanes, decltype(Lanes::broadcast(nullptr), void())> = true;

/** step over the `count` elements from i that do not fill a vector. */
template <typename Lanes, typename Step>
void partStep(long long i, int count, const Step& step)
{
    if constexpr (broadcasts<Lanes>)
        for (int j = 0; j < count; ++j)
            step(One<Lanes>{i + j});
    else
        step(Part<Lanes>{i, count});
}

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

/** step over [0, n): the first `head` elements (fewer than a vector) as a
    part, whole vectors stored as `stores` says, the rest as a part. Only the
    store kinds up to `widest` are compiled, so lanes need supply no more. */
template <typename Lanes, int unroll, Stores widest, typename Step>
void elementwiseLoop(int n, int head, Stores stores, const Step& step)
{
    head = head < n ? head : n;
    if (head > 0)
        partStep<Lanes>(0, head, step);
    long long i = head;
    // std::min keeps a branch that cannot be taken from naming a store kind
    // the lanes lack.
    if (widest >= Stores::streaming && stores == Stores::streaming)
        i = wholeVectors<Lanes, unroll, std::min(widest, Stores::streaming)>(i, n, step);
    else if (widest >= Stores::aligned && stores == Stores::aligned)
        i = wholeVectors<Lanes, unroll, std::min(widest, Stores::aligned)>(i, n, step);
    else
        i = wholeVectors<Lanes, unroll, Stores::unaligned>(i, n, step);
    if (n - i > 0)
        partStep<Lanes>(i, static_cast<int>(n - i), step);
}

} // namespace
} // namespace orvale::simd::kernels
