#include <Simd/SimdByteRanges.h>

#include <cstddef>
#include <cstdint>
#include <x86intrin.h>

// The byte copy by string moves: no SIMD instruction, so compiled for the
// baseline and usable by every build.

namespace
{

constexpr std::uint64_t directionFlag = 0x400;

/** `count` string moves of `width` bytes from s to d, both advanced. */
template <int width>
void stringMoves(const unsigned char*& s, unsigned char*& d, std::size_t count)
{
    if constexpr (width == 8)
        asm volatile("rep movsq" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
    else if constexpr (width == 4)
        asm volatile("rep movsl" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
    else if constexpr (width == 2)
        asm volatile("rep movsw" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
    else
        asm volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
}

/** One move of `width` bytes when `wanted` holds that bit. */
template <int width>
void pieceIf(bool wanted, const unsigned char*& s, unsigned char*& d, std::size_t& left)
{
    if (wanted)
    {
        stringMoves<width>(s, d, 1);
        left -= width;
    }
}

/** Words of `width` bytes (s and d agree modulo width): single moves of 1, 2
    and 4 bytes up to d's word boundary, the words, then 4, 2 and 1 bytes. */
template <int width>
void copyByWords(const unsigned char* s, unsigned char* d, std::size_t left)
{
    if constexpr (width > 1)
    {
        // The bytes to d's boundary, smallest piece first: each piece leaves
        // d aligned for the next.
        const std::uintptr_t head = (0 - reinterpret_cast<std::uintptr_t>(d)) & (width - 1);
        pieceIf<1>((head & 1) != 0 && left >= 1, s, d, left);
        if constexpr (width > 2)
            pieceIf<2>((head & 2) != 0 && left >= 2, s, d, left);
        if constexpr (width > 4)
            pieceIf<4>((head & 4) != 0 && left >= 4, s, d, left);
    }
    stringMoves<width>(s, d, left / width);
    left %= width;
    if constexpr (width > 4)
        pieceIf<4>((left & 4) != 0, s, d, left);
    if constexpr (width > 2)
        pieceIf<2>((left & 2) != 0, s, d, left);
    if constexpr (width > 1)
        pieceIf<1>((left & 1) != 0, s, d, left);
}

} // namespace

void* copyBytesStringMove(const void* src, void* dst, int bytes)
{
    // String moves run backwards with the direction flag set; a caller that
    // left it set gets it back so.
    const bool wasBackwards = (__readeflags() & directionFlag) != 0;
    if (wasBackwards)
        asm volatile("cld" : : : "memory");

    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    const std::size_t left = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    const auto apart = reinterpret_cast<std::uintptr_t>(s) ^ reinterpret_cast<std::uintptr_t>(d);
    if ((apart & 7) == 0)
        copyByWords<8>(s, d, left);
    else if ((apart & 3) == 0)
        copyByWords<4>(s, d, left);
    else if ((apart & 1) == 0)
        copyByWords<2>(s, d, left);
    else
        copyByWords<1>(s, d, left);

    if (wasBackwards)
        asm volatile("std" : : : "memory");
    return dst;
}
