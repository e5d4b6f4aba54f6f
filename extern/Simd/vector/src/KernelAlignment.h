#pragma once

#include <cstdint>
#include <cstring>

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

/** Element access that stays defined at any byte address: the two-array
    kernels accept arrays that start off a float boundary. */
inline float readFloat(const float* p)
{
    float x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

inline void writeFloat(float* p, float x)
{
    std::memcpy(p, &x, sizeof x);
}

} // namespace
} // namespace orvale::simd::kernels
