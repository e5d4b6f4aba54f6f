#pragma once

#include "CacheProbe.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

/** Byte-range zero fills.

    zeroBytesSse() is the SSE builds' fill, instantiated with the build's
    Ops128: aligned 16-byte stores in 64-byte blocks, and non-temporal stores
    when more than 512 KiB remain and the rest is at least the leaf-2 cache
    size, so that clearing a huge buffer does not evict the working set.
    zeroBytesAvx() and zeroBytesStreamingAvx() are the AVX build's, over its
    8-lane Ops and Ops128: 32-byte stores, large ranges written backwards, and
    non-temporal stores only above 2 MiB and above the largest cache.

    Every fill writes exactly the bytes asked for (overlapping stores stay
    inside the range) and returns dst. bytes >= 1.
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

/** Below 256 bytes: the pieces the set bits of r call for, largest first. */
template <typename Ops, typename Ops128>
void zeroPiecesAvx(unsigned char* p, long long r)
{
    const typename Ops::Vec zero = Ops::zero();
    if (r & 128)
    {
        for (int k = 0; k < 4; ++k)
            Ops::storeU(reinterpret_cast<float*>(p + 32 * k), zero);
        p += 128;
    }
    if (r & 64)
    {
        Ops::storeU(reinterpret_cast<float*>(p), zero);
        Ops::storeU(reinterpret_cast<float*>(p + 32), zero);
        p += 64;
    }
    if (r & 32)
        Ops::storeU(reinterpret_cast<float*>(p), zero), p += 32;
    if (r & 16)
        Ops128::storeU(reinterpret_cast<float*>(p), Ops128::zero()), p += 16;
    if (r & 8)
        storeZeros<8>(p), p += 8;
    if (r & 4)
        storeZeros<4>(p), p += 4;
    if (r & 2)
        storeZeros<2>(p), p += 2;
    if (r & 1)
        storeZeros<1>(p);
}

template <typename Ops, typename Ops128>
void* zeroBytesAvx(void* dst, int bytes)
{
    unsigned char* p = static_cast<unsigned char*>(dst);
    long long r = bytes;
    if (r < 256)
    {
        zeroPiecesAvx<Ops, Ops128>(p, r);
        return dst;
    }
    const typename Ops::Vec zero = Ops::zero();
    const int misalignment = static_cast<int>(reinterpret_cast<std::uintptr_t>(p) & 31);
    if (misalignment != 0)
    {
        // The first block overlaps what follows.
        Ops::storeU(reinterpret_cast<float*>(p), zero);
        p += 32 - misalignment;
        r -= 32 - misalignment;
    }
    if (r < 32768)
    {
        for (; r >= 256; r -= 256, p += 256)
        {
            for (int k = 0; k < 8; ++k)
                Ops::storeA(reinterpret_cast<float*>(p + 32 * k), zero);
        }
        zeroPiecesAvx<Ops, Ops128>(p, r);
        return dst;
    }
    // Large ranges from the end backwards.
    if (r % 64 != 0)
    {
        Ops::storeU(reinterpret_cast<float*>(p + r - 64), zero);
        Ops::storeU(reinterpret_cast<float*>(p + r - 32), zero);
        r -= r % 64;
    }
    const typename Ops128::Vec zero128 = Ops128::zero();
    for (long long at = r - 64; at >= 0; at -= 64)
    {
        float* f = reinterpret_cast<float*>(p + at);
        Ops128::storeA(f, zero128);
        Ops128::storeA(f + 4, zero128);
        Ops128::storeA(f + 8, zero128);
        Ops128::storeA(f + 12, zero128);
    }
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
