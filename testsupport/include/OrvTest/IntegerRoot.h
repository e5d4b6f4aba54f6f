#pragma once

/** The exact integer square root the integer kernels' tests check against. */
namespace orvtest
{

/** The largest r with r^2 <= x (x < 2^128), by binary search: slow, but
    exact by construction, with no floating point in the way. */
inline unsigned __int128 floorSquareRoot(unsigned __int128 x)
{
    unsigned __int128 low = 0, high = static_cast<unsigned __int128>(1) << 64;
    while (high - low > 1)
    {
        const unsigned __int128 mid = (low + high) / 2;
        (mid * mid <= x ? low : high) = mid;
    }
    return low;
}

} // namespace orvtest
