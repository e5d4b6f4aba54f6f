#pragma once

#include <cstdint>

/** The permutation tables of the blocked transform, shared by every build.

    The blocked transform bit-reverses its array tile by tile: 64 x 64 tiles of
    complex values are swapped with their partner tile and reversed inside the
    work buffer. The block table names each tile's partner; the swap list that
    follows it drives the reversal inside one tile. Compiled for the x86-64
    baseline, so every build may call it.
*/
extern "C"
{
    /** The swap list of a 2^bits-point bit reversal (pairs, B = bits - 2 bits
        in the middle): (4i, 4r) for every i < r = rev(B, i), i ascending; a 0;
        4i of every self-reversed i > 0 in decreasing order; a final 0 at entry
        2^B. Writes nothing for bits < 2 and returns out; else returns the
        address behind entry 2^B rounded up to 32 bytes. */
    int32_t* buildBitReverseSwapList(int bits, int32_t* out);

    /** The partner table of the tiles of side 2^b in a 2^k-point array,
        entry i = rev(k - 2b, i) << b, followed by the swap list of 2b bits.
        Returns the swap list's aligned end. */
    int32_t* buildBlockBitReverseTable(int k, int b, int32_t* out);
}
