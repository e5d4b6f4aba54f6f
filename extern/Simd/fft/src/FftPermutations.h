#pragma once

#include <cstdint>
#include <cstring>

/** Bit-reversal permutations of elements of any size (4-byte floats, 8-byte
    complex floats or doubles, 16-byte complex doubles), written once for
    every build and every element size.

    For n = 2^K elements the result holds at position rev(K, t) the element
    that stood at t (an involution). Each routine takes a source and a
    destination, which may be the same array (in place) or must not overlap.
    Elements are moved as bytes, so nothing is rounded or quietened, and any
    alignment of the arrays serves.

    - By table: the bit-reversal table of order K (entry c = 2 rev(K-2, c),
      for c < n/16 equal to 8 rev(K-4, c)). Index t is read as (quarter q,
      chunk c, e): q the top two bits, e the low two; (q, c, e) goes to
      (rev(2, e), rev(K-4, c), rev(2, q)), so the 16 elements of chunk c
      across the quarters meet only those of their partner chunk. n >= 8.
    - By list: the swap list of order K (pairs (4i, 4j) of middle indices
      i < j = rev(K-2, i), a 0, the self-reversed middle indices, a 0). Index
      t is read as (top bit h, K-2 middle bits i, low bit l); (h, i, l) goes
      to (l, rev(K-2, i), h). Entry 4i stands for the elements 2i, 2i+1,
      n/2+2i and n/2+2i+1. Below four elements the list is not read.

    The template is over the build as well as the element size, so that each
    build's translation unit keeps its own instance.
*/
namespace orvale::simd::fft
{
template <typename Build, int bytes>
struct ElementMover
{
    struct Element
    {
        unsigned char b[bytes];
    };
    static Element load(const void* base, int64_t i)
    {
        Element v;
        std::memcpy(&v, static_cast<const unsigned char*>(base) + i * bytes, bytes);
        return v;
    }
    static void store(void* base, int64_t i, const Element& v)
    {
        std::memcpy(static_cast<unsigned char*>(base) + i * bytes, &v, bytes);
    }
};

template <typename Build>
constexpr int reverseTwoBits(int v)
{
    return ((v & 1) << 1) | ((v >> 1) & 1);
}

template <typename Build, int bytes>
void bitReverseByTableOf(const void* src, void* dst, int64_t n, const int32_t* table)
{
    using Move = ElementMover<Build, bytes>;
    using Element = typename Move::Element;
    if (n == 8)
    {
        constexpr int from[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        Element v[8];
        for (int t = 0; t < 8; ++t)
            v[t] = Move::load(src, t);
        for (int t = 0; t < 8; ++t)
            Move::store(dst, t, v[from[t]]);
        return;
    }
    const int64_t quarter = n / 4;
    const auto at = [quarter](int q, int64_t c, int e) { return q * quarter + 4 * c + e; };
    // A pair of chunks is done at its larger member, both ways at once, so
    // in place nothing is read after it was written.
    for (int64_t c = n / 16 - 1; c >= 0; --c)
    {
        const int64_t partner = table[c] / 8;
        if (partner < c)
            continue;
        Element mine[4][4], theirs[4][4];
        for (int q = 0; q < 4; ++q)
            for (int e = 0; e < 4; ++e)
            {
                mine[q][e] = Move::load(src, at(q, c, e));
                theirs[q][e] = Move::load(src, at(q, partner, e));
            }
        for (int q = 0; q < 4; ++q)
            for (int e = 0; e < 4; ++e)
            {
                Move::store(dst, at(reverseTwoBits<Build>(e), partner, reverseTwoBits<Build>(q)),
                            mine[q][e]);
                Move::store(dst, at(reverseTwoBits<Build>(e), c, reverseTwoBits<Build>(q)),
                            theirs[q][e]);
            }
    }
}

template <typename Build, int bytes>
void bitReverseByListOf(const void* src, void* dst, int64_t n, const int32_t* list)
{
    using Move = ElementMover<Build, bytes>;
    using Element = typename Move::Element;
    if (n < 4)
    {
        // One or two elements are their own reversal.
        if (src != dst)
            for (int64_t t = 0; t < n; ++t)
                Move::store(dst, t, Move::load(src, t));
        return;
    }
    const int64_t half = n / 2;
    const auto at = [half](int h, int64_t i, int l) { return h * half + 2 * i + l; };
    // Exchanges the elements of middle indices i and j (the same for a
    // self-reversed i): all four of each are read before any is written.
    const auto exchange = [&](int64_t i, int64_t j)
    {
        Element mine[2][2], theirs[2][2];
        for (int h = 0; h < 2; ++h)
            for (int l = 0; l < 2; ++l)
            {
                mine[h][l] = Move::load(src, at(h, i, l));
                theirs[h][l] = Move::load(src, at(h, j, l));
            }
        for (int h = 0; h < 2; ++h)
            for (int l = 0; l < 2; ++l)
            {
                Move::store(dst, at(l, j, h), mine[h][l]);
                Move::store(dst, at(l, i, h), theirs[h][l]);
            }
    };
    for (; list[0] != 0; list += 2)
        exchange(list[0] / 4, list[1] / 4);
    // The pairs' terminating 0 stands for middle index 0, which is its own
    // reversal; the listed self-reversed indices follow up to the next 0.
    do
    {
        exchange(list[0] / 4, list[0] / 4);
        ++list;
    } while (list[0] != 0);
}
} // namespace orvale::simd::fft
