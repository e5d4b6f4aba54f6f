#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

/* Test support: a fingerprint of the exact bits of a run of floats, for tests
   that guard results which must never change in a single bit (the features
   the tracker's network was trained on, the transforms under them). */
namespace orvtest
{

/** The FNV-1a offset basis: the hash of nothing. */
constexpr std::uint64_t bitHashStart = 14695981039346656037u;

/** FNV-1a over the bit patterns of the values, continuing from hash: any
    change in any bit of any value changes it. */
inline std::uint64_t bitHash(const std::vector<float>& values, std::uint64_t hash = bitHashStart)
{
    for (const float v : values)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211u;
        }
    }
    return hash;
}

} // namespace orvtest
