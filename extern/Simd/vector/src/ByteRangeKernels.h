#pragma once

#include "CacheProbe.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

/** Byte-range zero fills, value fills and copies.

    zeroBytesSse() is the SSE builds' fill, instantiated with the build's
    Ops128: aligned 16-byte stores in 64-byte blocks, and non-temporal stores
    when more than 512 KiB remain and the rest is at least the leaf-2 cache
    size, so that clearing a huge buffer does not evict the working set.

    The AVX build's zero fill, its fills of 32-, 16- and 8-bit values and its
    vector copy are one range writer over its 8-lane Ops and Ops128, which
    differ only in what they store (a repeated pattern or the source's bytes):
    32-byte stores, large ranges (32 KiB for the fills, 16 KiB for the copy)
    written backwards in 64-byte blocks. zeroBytesStreamingAvx() adds
    non-temporal stores above 2 MiB and above the largest cache.

    Every fill and copy writes exactly the bytes asked for (overlapping
    stores stay inside the range and store the same bytes twice) and returns
    dst. bytes and counts >= 1; the copy's ranges must not overlap.
*/
namespace orvale::simd::kernels
{
// Internal linkage: one copy per build's translation unit (see ElementwiseKernels.h).
namespace
{

template <int size>
void storeZeros(unsigned char* p)
{
    static constexpr unsigned char zeros[size] = {};
    std::memcpy(p, zeros, size);
}

/** 1 to 15 bytes: two overlapping stores of 8 or 4 bytes, or single bytes. */
inline void zeroShortTail(unsigned char* p, long long r)
{
    if (r >= 8)
    {
        if (r > 8)
            storeZeros<8>(p);
        storeZeros<8>(p + r - 8);
    }
    else if (r >= 4)
    {
        storeZeros<4>(p);
        storeZeros<4>(p + r - 4);
    }
    else
    {
        for (long long i = 0; i < r; ++i)
            p[i] = 0;
    }
}

template <typename Ops128>
void* zeroBytesSse(void* dst, int bytes)
{
    unsigned char* p = static_cast<unsigned char*>(dst);
    long long r = bytes;
    if (r < 16)
    {
        zeroShortTail(p, r);
        return dst;
    }
    const int misalignment = static_cast<int>(reinterpret_cast<std::uintptr_t>(p) & 15);
    if (misalignment != 0)
    {
        const int h = 16 - misalignment;
        unsigned char* q = p;
        if (h & 1)
            storeZeros<1>(q), q += 1;
        if (h & 2)
            storeZeros<2>(q), q += 2;
        if (h & 4)
            storeZeros<4>(q), q += 4;
        if (h & 8)
            storeZeros<8>(q);
        p += h;
        r -= h;
    }
    const typename Ops128::Vec zero = Ops128::zero();
    float* f = reinterpret_cast<float*>(p);
    if (r >= 64)
    {
        int cache = 0;
        if (r > 524288 && leaf2CacheSize(&cache) && r >= cache)
        {
            for (; r >= 16; r -= 16, f += 4)
                Ops128::storeStream(f, zero);
            _mm_sfence();
            if (r != 0)
                zeroShortTail(reinterpret_cast<unsigned char*>(f), r);
            return dst;
        }
        for (; r >= 64; r -= 64, f += 16)
        {
            Ops128::storeA(f, zero);
            Ops128::storeA(f + 4, zero);
            Ops128::storeA(f + 8, zero);
            Ops128::storeA(f + 12, zero);
        }
    }
    for (; r >= 16; r -= 16, f += 4)
        Ops128::storeA(f, zero);
    if (r != 0)
        zeroShortTail(reinterpret_cast<unsigned char*>(f), r);
    return dst;
}

/** What the AVX range writer stores at a byte offset from the start of the
    range: the same pattern everywhere (zero and value fills), or the source's
    bytes at that offset (the copy). Offsets are multiples of the pattern's
    period, which the fills guarantee by their element alignment. */
template <typename Ops, typename Ops128>
struct PatternBytes
{
    std::uint32_t pattern; // four bytes of the repeated value

    static constexpr long long backwardFrom = 32768;
    bool sourceAligned(long long) const { return true; }
    template <bool aligned>
    typename Ops::Vec wide(long long) const
    {
        return Ops::fromBits(static_cast<int>(pattern));
    }
    template <bool aligned>
    typename Ops128::Vec narrow(long long) const
    {
        return Ops128::fromBits(static_cast<int>(pattern));
    }
    template <int size>
    void small(unsigned char* p, long long) const
    {
        const std::uint64_t word = pattern | static_cast<std::uint64_t>(pattern) << 32;
        std::memcpy(p, &word, size);
    }
};

template <typename Ops, typename Ops128>
struct CopiedBytes
{
    const unsigned char* src;

    static constexpr long long backwardFrom = 16384;
    bool sourceAligned(long long at) const
    {
        return (reinterpret_cast<std::uintptr_t>(src + at) & 31) == 0;
    }
    template <bool aligned>
    typename Ops::Vec wide(long long at) const
    {
        const float* p = reinterpret_cast<const float*>(src + at);
        return aligned ? Ops::loadA(p) : Ops::loadU(p);
    }
    template <bool aligned>
    typename Ops128::Vec narrow(long long at) const
    {
        const float* p = reinterpret_cast<const float*>(src + at);
        return aligned ? Ops128::loadA(p) : Ops128::loadU(p);
    }
    template <int size>
    void small(unsigned char* p, long long at) const
    {
        std::memcpy(p, src + at, size);
    }
};

/** Below 256 bytes at offset at: the pieces the set bits of r call for,
    largest first, each with unaligned stores. */
template <typename Ops, typename Ops128, typename Bytes>
void writePiecesAvx(unsigned char* start, long long at, long long r, Bytes bytes)
{
    auto wide = [&](long long o)
    { Ops::storeU(reinterpret_cast<float*>(start + o), bytes.template wide<false>(o)); };
    if (r & 128)
    {
        for (int k = 0; k < 4; ++k)
            wide(at + 32 * k);
        at += 128;
    }
    if (r & 64)
    {
        wide(at);
        wide(at + 32);
        at += 64;
    }
    if (r & 32)
        wide(at), at += 32;
    if (r & 16)
    {
        Ops128::storeU(reinterpret_cast<float*>(start + at), bytes.template narrow<false>(at));
        at += 16;
    }
    if (r & 8)
        bytes.template small<8>(start + at, at), at += 8;
    if (r & 4)
        bytes.template small<4>(start + at, at), at += 4;
    if (r & 2)
        bytes.template small<2>(start + at, at), at += 2;
    if (r & 1)
        bytes.template small<1>(start + at, at);
}

/** From a 32-byte aligned offset at on, r >= 0 bytes: below the source's
    backwardFrom, 256-byte blocks of aligned 32-byte stores from the front and
    the pieces for the rest; from there on, from the end backwards, the last
    64 bytes as two unaligned 32-byte stores when r is no multiple of 64, then
    64-byte blocks of aligned 16-byte stores down to at. */
template <typename Ops, typename Ops128, typename Bytes, bool alignedSource>
void writeAlignedRangeAvx(unsigned char* start, long long at, long long r, Bytes bytes)
{
    if (r < Bytes::backwardFrom)
    {
        for (; r >= 256; r -= 256, at += 256)
        {
            for (int k = 0; k < 8; ++k)
                Ops::storeA(reinterpret_cast<float*>(start + at + 32 * k),
                            bytes.template wide<alignedSource>(at + 32 * k));
        }
        writePiecesAvx<Ops, Ops128>(start, at, r, bytes);
        return;
    }
    if (r % 64 != 0)
    {
        const long long last = at + r - 64;
        Ops::storeU(reinterpret_cast<float*>(start + last), bytes.template wide<false>(last));
        Ops::storeU(reinterpret_cast<float*>(start + last + 32),
                    bytes.template wide<false>(last + 32));
        r -= r % 64;
    }
    for (long long o = at + r - 64; o >= at; o -= 64)
    {
        for (int k = 0; k < 4; ++k)
            Ops128::storeA(reinterpret_cast<float*>(start + o + 16 * k),
                           bytes.template narrow<alignedSource>(o + 16 * k));
    }
}

/** The AVX build's byte-range writer behind its zero fill, value fills and
    vector copy: below 256 bytes the pieces of the count's set bits; else one
    unaligned 32-byte block brings the destination to a 32-byte boundary (it
    overlaps what follows) and the aligned part follows, with aligned loads
    where the copy's source is then aligned too. */
template <typename Ops, typename Ops128, typename Bytes>
void writeRangeAvx(void* dst, long long r, Bytes bytes)
{
    unsigned char* start = static_cast<unsigned char*>(dst);
    if (r < 256)
    {
        writePiecesAvx<Ops, Ops128>(start, 0, r, bytes);
        return;
    }
    long long at = 0;
    const int misalignment = static_cast<int>(reinterpret_cast<std::uintptr_t>(start) & 31);
    if (misalignment != 0)
    {
        Ops::storeU(reinterpret_cast<float*>(start), bytes.template wide<false>(0));
        at = 32 - misalignment;
        r -= at;
    }
    if (bytes.sourceAligned(at))
        writeAlignedRangeAvx<Ops, Ops128, Bytes, true>(start, at, r, bytes);
    else
        writeAlignedRangeAvx<Ops, Ops128, Bytes, false>(start, at, r, bytes);
}

template <typename Ops, typename Ops128>
void* zeroBytesAvx(void* dst, int bytes)
{
    writeRangeAvx<Ops, Ops128>(dst, bytes, PatternBytes<Ops, Ops128>{0});
    return dst;
}

/** n elements of elementBytes (1, 2 or 4) bytes, each the low bytes of
    value. A destination off the element width is filled element by element,
    so that every vector store lands on a whole number of elements. */
template <typename Ops, typename Ops128, int elementBytes>
void* fillElementsAvx(int value, void* dst, int n)
{
    const std::uint32_t element =
        elementBytes == 4 ? static_cast<std::uint32_t>(value)
                          : static_cast<std::uint32_t>(value) & ((1u << (8 * elementBytes)) - 1);
    const std::uint32_t pattern = elementBytes == 4   ? element
                                  : elementBytes == 2 ? element * 0x00010001u
                                                      : element * 0x01010101u;
    unsigned char* p = static_cast<unsigned char*>(dst);
    if ((reinterpret_cast<std::uintptr_t>(p) & (elementBytes - 1)) != 0)
    {
        for (int i = 0; i < n; ++i)
            std::memcpy(p + static_cast<long long>(elementBytes) * i, &pattern, elementBytes);
        return dst;
    }
    writeRangeAvx<Ops, Ops128>(dst, static_cast<long long>(elementBytes) * n,
                               PatternBytes<Ops, Ops128>{pattern});
    return dst;
}

template <typename Ops, typename Ops128>
void* copyBytesVectorAvx(const void* src, void* dst, int bytes)
{
    writeRangeAvx<Ops, Ops128>(dst, bytes,
                               CopiedBytes<Ops, Ops128>{static_cast<const unsigned char*>(src)});
    return dst;
}

template <typename Ops, typename Ops128>
void* zeroBytesStreamingAvx(void* dst, int bytes)
{
    int cache = 0;
    if (bytes <= 2097152 || !largestCacheSize(&cache) || cache <= 0 || bytes <= cache)
        return zeroBytesAvx<Ops, Ops128>(dst, bytes);
    unsigned char* p = static_cast<unsigned char*>(dst);
    long long r = bytes;
    const typename Ops::Vec zero = Ops::zero();
    const int h = static_cast<int>((64 - (reinterpret_cast<std::uintptr_t>(p) & 63)) & 63);
    if (h > 0)
    {
        Ops::storeU(reinterpret_cast<float*>(p), zero);
        Ops::storeU(reinterpret_cast<float*>(p + 32), zero);
        p += h;
        r -= h;
    }
    for (; r >= 64; r -= 64, p += 64)
    {
        Ops::storeStream(reinterpret_cast<float*>(p), zero);
        Ops::storeStream(reinterpret_cast<float*>(p + 32), zero);
    }
    if (r & 32)
        Ops::storeStream(reinterpret_cast<float*>(p), zero), p += 32;
    if (r & 16)
        Ops128::storeStream(reinterpret_cast<float*>(p), Ops128::zero()), p += 16;
    if (r & 8)
        storeZeros<8>(p), p += 8;
    if (r & 4)
        storeZeros<4>(p), p += 4;
    if (r & 2)
        storeZeros<2>(p), p += 2;
    if (r & 1)
        storeZeros<1>(p);
    _mm_sfence();
    return dst;
}

} // namespace
} // namespace orvale::simd::kernels
