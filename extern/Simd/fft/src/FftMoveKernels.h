#pragma once

#include "FftCacheInfo.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdStatus.h>

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

/** The data movers of the blocked transform, written once for every build:
    the checked byte copy with its streaming path, the row gather and scatter
    between a strided array and the work buffer, and the bit reversal by swap
    list (the reversals by the plain table are FftBlockKernel.h's).

    16-byte SSE2 moves throughout, so every build may use them. Templates over the build,
    so each build's translation unit gets its own copy. Complex values are
    pairs of floats; counts are in complex values unless they say bytes.

    Build traits: copyStringFrom (bytes from which the checked copy hands
    over to the string-move copy, copyBytesStringMove; 0 never), copyVector(src, dst, n) (the
    build's named vector copy, below that), copyStreamingFrom (bytes
    from which a copy considers streaming; 0 never streams), copyTouchStride
    (bytes between the reads that bring a stretch into the cache before it is
    copied), copyCachePerCore (whether the cache size is shared out over its
    cores), Ops::width (block width of the block-split layout the scatter
    converts).
*/
namespace orvale::simd::fft
{
/** Moves of 1 to 15 bytes by the bits of n, each piece read before it is
    written; reads and writes exactly n bytes. */
template <typename Build>
inline void copySmall(const unsigned char* src, unsigned char* dst, int64_t n)
{
    for (int piece = 32; piece >= 1; piece /= 2)
    {
        if ((n & piece) == 0)
            continue;
        unsigned char buffer[32];
        std::memcpy(buffer, src, piece);
        std::memcpy(dst, buffer, piece);
        src += piece;
        dst += piece;
    }
}

/** 64-byte blocks, then 16-byte pieces, then the small copy; dst 16-byte
    aligned, loads aligned when src is. Reads only inside the source range. */
template <typename Build, bool alignedSrc>
void copyBlocks(const unsigned char* src, unsigned char* dst, int64_t n)
{
    const auto load = [](const unsigned char* p)
    {
        return alignedSrc ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
                          : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    for (; n >= 64; n -= 64, src += 64, dst += 64)
    {
        const __m128i a = load(src), b = load(src + 16), c = load(src + 32), d = load(src + 48);
        _mm_store_si128(reinterpret_cast<__m128i*>(dst), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + 16), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + 32), c);
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + 48), d);
    }
    for (; n >= 16; n -= 16, src += 16, dst += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(dst), load(src));
    copySmall<Build>(src, dst, n);
}

/** Non-temporal copy to a 16-byte aligned dst: each 256 KiB stretch of the
    source is touched first (one read per touch stride) and then copied past
    the cache; the store fence orders the streamed stores before returning. */
template <typename Build>
void copyStreaming(const unsigned char* src, unsigned char* dst, int64_t n)
{
    constexpr int64_t stretch = 262144;
    constexpr int64_t stride = Build::copyTouchStride;
    volatile unsigned char sink = 0;
    while (n > 0)
    {
        const int64_t part = n >= stretch ? stretch : n;
        unsigned char touched = 0;
        for (int64_t at = 0; at < part; at += stride)
            touched ^= src[at];
        sink = touched;
        const int64_t whole = part & ~int64_t(15);
        for (int64_t at = 0; at < whole; at += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)));
        src += whole;
        dst += whole;
        n -= whole;
        if (part < stretch)
            break;
    }
    (void)sink;
    _mm_sfence();
    copySmall<Build>(src, dst, n);
}

/** Whether a copy of n remaining bytes to an aligned destination streams. */
template <typename Build>
bool copyStreams(int64_t n)
{
    if (Build::copyStreamingFrom <= 0 || n < Build::copyStreamingFrom)
        return false;
    const int64_t cache = cacheBytesForStreaming(Build::copyCachePerCore);
    return cache > 0 && n >= cache / 2;
}

/** Copies n bytes between non-overlapping ranges, touching nothing outside
    them: the destination is brought to a 16-byte boundary first (a few bytes
    are written twice with the same value), then copied in 64-byte blocks or,
    for copies of at least half the cache, streamed. A count below 1 copies
    nothing. */
template <typename Build>
void copyBytesVector(const void* source, void* destination, int64_t n)
{
    auto* src = static_cast<const unsigned char*>(source);
    auto* dst = static_cast<unsigned char*>(destination);
    if (n < 1)
        return;
    if (n < 64)
    {
        copySmall<Build>(src, dst, n);
        return;
    }
    const auto misalignment = reinterpret_cast<std::uintptr_t>(dst) % 16;
    if (misalignment != 0)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
        const int64_t step = 16 - static_cast<int64_t>(misalignment);
        src += step;
        dst += step;
        n -= step;
    }
    if (copyStreams<Build>(n))
        copyStreaming<Build>(src, dst, n);
    else if (reinterpret_cast<std::uintptr_t>(src) % 16 == 0)
        copyBlocks<Build, true>(src, dst, n);
    else
        copyBlocks<Build, false>(src, dst, n);
}

/** The checked byte copy: statusNullPointer for a null pointer,
    statusBadLength for fewer than one byte, else the copy and statusOk. */
template <typename Build>
int copyBytesChecked(const void* src, void* dst, int bytes)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (bytes < 1)
        return statusBadLength;
    if (Build::copyStringFrom > 0 && bytes >= Build::copyStringFrom)
        copyBytesStringMove(src, dst, bytes);
    else
        Build::copyVector(src, dst, bytes);
    return statusOk;
}

/** rows x rowLength complex values from rows of src (stride apart) into the
    contiguous, vector-aligned dst. rowLength is a multiple of the width. */
template <typename Build>
void gatherRows(const float* src, float* dst, int64_t stride, int64_t rows, int64_t rowLength)
{
    using Ops = typename Build::Ops;
    constexpr int w = Ops::width;
    for (int64_t r = 0; r < rows; ++r, src += 2 * stride, dst += 2 * rowLength)
        for (int64_t k = 0; k < 2 * rowLength; k += 2 * w)
        {
            const typename Ops::Vec a = Ops::loadU(src + k), b = Ops::loadU(src + k + w);
            Ops::storeA(dst + k, a);
            Ops::storeA(dst + k + w, b);
        }
}

/** The reverse of gatherRows: src (vector-aligned, contiguous) to the rows
    of dst. With interleave each block-split group of the build's width
    becomes interleaved pairs; otherwise the bytes are copied unchanged. */
template <typename Build>
void scatterRows(float* dst, const float* src, int64_t stride, int64_t rows, int64_t rowLength,
                 bool interleave)
{
    using Ops = typename Build::Ops;
    constexpr int w = Ops::width;
    for (int64_t r = 0; r < rows; ++r, dst += 2 * stride, src += 2 * rowLength)
        for (int64_t k = 0; k < 2 * rowLength; k += 2 * w)
        {
            const typename Ops::Vec a = Ops::loadA(src + k), b = Ops::loadA(src + k + w);
            Ops::storeU(dst + k, interleave ? Ops::interleaveLow(a, b) : a);
            Ops::storeU(dst + k + w, interleave ? Ops::interleaveHigh(a, b) : b);
        }
}

/** Exchanges the 8-byte values at a and b. */
template <typename Build>
void swapValues(float* a, float* b)
{
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    std::memcpy(a, &y, 8);
    std::memcpy(b, &x, 8);
}

/** In-place bit reversal of n = 2^K complex values by the swap list of order
    K. Index t is read as (top bit, K-2 middle bits, low bit); each listed pair
    of middle indices exchanges its eight values, each self-reversed middle
    index (0 first) exchanges its values (0, i, 1) and (1, i, 0). 16-byte
    moves on 16-byte aligned data, 8-byte moves otherwise. */
template <typename Build>
void bitReverseBySwapList(float* data, int64_t n, const int32_t* list)
{
    if (n < 4)
        return;
    float* const high = data + n; // value n/2 is float n
    if (reinterpret_cast<std::uintptr_t>(data) % 16 == 0)
    {
        for (; list[0] != 0; list += 2)
        {
            // Entry 4i is float 4i, that is value 2i.
            float* a = data + list[0];
            float* b = high + list[0];
            float* c = data + list[1];
            float* d = high + list[1];
            const __m128 va = _mm_load_ps(a), vb = _mm_load_ps(b);
            const __m128 vc = _mm_load_ps(c), vd = _mm_load_ps(d);
            _mm_store_ps(a, _mm_movelh_ps(vc, vd));
            _mm_store_ps(b, _mm_movehl_ps(vd, vc));
            _mm_store_ps(c, _mm_movelh_ps(va, vb));
            _mm_store_ps(d, _mm_movehl_ps(vb, va));
        }
        // The terminating zero of the pairs stands for index 0; the listed
        // self-reversed indices follow it up to the next zero.
        const int32_t* self = list;
        do
        {
            float* a = data + self[0];
            float* b = high + self[0];
            const __m128 va = _mm_load_ps(a), vb = _mm_load_ps(b);
            _mm_store_ps(a, _mm_movelh_ps(va, vb));
            _mm_store_ps(b, _mm_movehl_ps(vb, va));
            ++self;
        } while (self[0] != 0);
        return;
    }
    for (; list[0] != 0; list += 2)
    {
        float* a = data + list[0];
        float* b = high + list[0];
        float* c = data + list[1];
        float* d = high + list[1];
        swapValues<Build>(a, c);
        swapValues<Build>(a + 2, d);
        swapValues<Build>(b, c + 2);
        swapValues<Build>(b + 2, d + 2);
    }
    const int32_t* self = list;
    do
    {
        swapValues<Build>(data + self[0] + 2, high + self[0]);
        ++self;
    } while (self[0] != 0);
}
} // namespace orvale::simd::fft
