#pragma once

#include <cstdint>
#include <cstring>

/** Element access that stays defined at any address, and the bit patterns
    of doubles, for the kernel templates whose arrays may start off their
    element grid. Internal linkage, so every build's translation unit
    compiles its own copy with its own instruction set. */
namespace orvale::simd::kernels
{
namespace
{

template <typename T>
T readAt(const T* p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename T>
void writeAt(T* p, T x)
{
    std::memcpy(p, &x, sizeof x);
}

inline std::uint64_t bitsOfDouble(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline double doubleOfBits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

} // namespace
} // namespace orvale::simd::kernels
