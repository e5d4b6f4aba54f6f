#pragma once

#include <cstdint>

/** What the three FFT builds share: the static quarter-wave sine table, the
    bit-reversal table builder and the work-buffer allocation. This code is
    compiled for the x86-64 baseline only, so every build may call it.
*/
namespace orvale::simd::fft
{
/** sin(2 pi k / 1024) rounded to float for k = 0 .. 256: the quarter-wave
    table of order 10, from which orders up to 10 take all their twiddles. */
extern const float simdFftSineTable1024[257];

/** The table of a complex transform of M = 2^a points: entry 0 is 0, entry i
    (1 <= i < M/4) is 2 * (i with its a-2 low bits reversed), entry M/4 is a 0
    terminator. Returns the address behind the terminator rounded up to 32
    bytes. For a < 2 it writes nothing and returns table. */
int32_t* buildBitReverseTable(int a, int32_t* table);

/** A 32-byte aligned block of bytes from the SIMD allocator; null for
    bytes <= 0 (the allocator is not called) and when memory runs out. */
void* simdFftAllocWork(int bytes);

/** Releases a block from simdFftAllocWork; null does nothing. */
void simdFftFreeWork(void* block);
} // namespace orvale::simd::fft
