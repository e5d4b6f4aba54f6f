#pragma once

#include <cstdint>
#include <cstring>

namespace orvkestomar
{

/** Most-significant-byte-first 32-bit words, the byte order of the stored
    feature data.

    The words are put together with shifts, so the stored bytes are the same on
    every host whatever its own byte order, and reading needs no alignment.
    Floats travel as their IEEE bit patterns.

    @code
    uint8_t word[4];
    storeBigEndian32 (word, 10202u);      // 00 00 27 DA
    const uint32_t v = loadBigEndian32 (word);
    @endcode
*/

/** Writes v to p[0..3], most significant byte first. */
inline void storeBigEndian32(uint8_t* p, uint32_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

/** Reads the word stored most significant byte first at p[0..3]. */
inline uint32_t loadBigEndian32(const uint8_t* p) noexcept
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

/** The bit pattern of f. */
inline uint32_t floatBits(float f) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

/** The float with the bit pattern bits. */
inline float floatFromBits(uint32_t bits) noexcept
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace orvkestomar
