#pragma once

/** Byte-range fills and copies of the SIMD builds, beneath the zero entries
    (simdZero*) and the FFT builds' header clearing and byte copy.

    They check nothing: valid pointers, counts of at least 1, and for the copy
    two ranges that do not overlap. Each writes exactly the bytes asked for,
    at any alignment, and returns dst. Names ending `Avx` need AVX, `Sse41`
    SSE4.1, `Sse3` only SSE2; copyBytesStringMove nothing beyond the baseline.

    @code
    fillWords32Avx (-1, mask, 64);   // 64 words of all ones
    copyBytesVectorAvx (src, dst, 4096);
    @endcode
*/
extern "C"
{
    /** Zeroes bytes at dst: 16-byte stores, non-temporal when more than
        512 KiB remain and the rest is at least the cache size that the
        processor's leaf-2 descriptors report. */
    void* zeroBytesSse3(void* dst, int bytes);
    void* zeroBytesSse41(void* dst, int bytes);
    /** Zeroes bytes at dst with 32-byte stores; from 32 KiB from the end backwards. */
    void* zeroBytesAvx(void* dst, int bytes);
    /** As zeroBytesAvx, but non-temporal above 2 MiB when the range also
        exceeds the largest cache. */
    void* zeroBytesStreamingAvx(void* dst, int bytes);

    /** n copies of value (fillWords32Avx), of its low 16 bits (fillWords16Avx)
        or of its low 8 bits (fillBytesAvx) from dst on, as zeroBytesAvx
        stores zeros; a dst off the element width is filled element by element. */
    void* fillWords32Avx(int value, void* dst, int n);
    void* fillWords16Avx(int value, void* dst, int n);
    void* fillBytesAvx(int value, void* dst, int n);

    /** Copies bytes from src to dst with 32-byte moves; from 16 KiB from the
        end backwards. */
    void* copyBytesVectorAvx(const void* src, void* dst, int bytes);

    /** Copies bytes from src to dst with string moves, in words of 8, 4, 2 or
        1 bytes as the two addresses agree modulo 8, 4 or 2, single moves
        bringing dst to a word boundary before and finishing after. Needs no
        SIMD set; the direction flag comes back as the caller left it. */
    void* copyBytesStringMove(const void* src, void* dst, int bytes);
}
