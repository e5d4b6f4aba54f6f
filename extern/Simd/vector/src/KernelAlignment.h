#pragma once

#include <cstdint>

/** Address tests shared by the kernel templates. Internal linkage, so every
    build's translation unit compiles its own copy with its own instruction set. */
namespace orvale::simd::kernels
{
namespace
{

inline bool fourByteAligned(const void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 3) == 0;
}

/** Floats from p up to the next boundary of `bytes` (a power of two); p 4-byte aligned. */
inline int elementsToBoundary(const float* p, unsigned bytes)
{
    const unsigned offset =
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & (bytes - 1));
    return offset == 0 ? 0 : static_cast<int>((bytes - offset) / 4);
}

} // namespace
} // namespace orvale::simd::kernels
