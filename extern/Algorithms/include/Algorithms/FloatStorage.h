#pragma once

#include <cstdint>

namespace orvale
{

/** Float storage for the containers, aligned by the vector library for the
    processor level in use so that the table's SIMD operations can run on it.

    @code
    float* samples = vecAllocFloats (4096);
    ...
    vecFreeFloats (samples);
    @endcode
*/

/** n floats (n >= 1), not initialised; throws std::bad_alloc when the storage
    cannot be obtained or n does not fit the table's 32-bit count. */
float* vecAllocFloats(std::uint64_t n);

/** Releases storage from vecAllocFloats; null does nothing. */
void vecFreeFloats(float* p) noexcept;

} // namespace orvale
