#pragma once

#include <cstdint>
#include <cstring>

/** Element access that stays defined at any address, the bit patterns of
    floats and doubles, and the address tests of the kernel templates, whose
    arrays may start off their element grid (odd byte addresses included).
    Internal linkage, so every build's translation unit compiles its own copy
    with its own instruction set. */
namespace orvale::simd::kernels
{
namespace
{

/** For a kernel passed as a template argument or nullptr for none: true for
    nullptr. Decided by matching, since the address of an exported function
    is not a constant to compare in every build mode. */
template <auto kernel>
constexpr bool isNone = false;
template <>
constexpr bool isNone<nullptr> = true;

template <typename T>
struct Exactly
{
    using type = T;
};

template <typename T>
T readAt(const T* p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

/** The value converts to the element type as an assignment would. */
template <typename T>
void writeAt(T* p, typename Exactly<T>::type x)
{
    std::memcpy(p, &x, sizeof x);
}

/** The bits of x as a To of the same size, or the reverse. */
template <typename To, typename From>
To bitCast(From x)
{
    static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
    To y;
    std::memcpy(&y, &x, sizeof y);
    return y;
}

inline std::uintptr_t address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

inline bool fourByteAligned(const void* p)
{
    return (address(p) & 3) == 0;
}

/** Floats from p up to the next boundary of `bytes` (a power of two); p 4-byte aligned. */
inline int elementsToByteBoundary(const float* p, unsigned bytes)
{
    const unsigned offset = static_cast<unsigned>(address(p) & (bytes - 1));
    return offset == 0 ? 0 : static_cast<int>((bytes - offset) / 4);
}

/** Elements before dst reaches the next boundary of the build's vector
    alignment (0 when it is aligned). For a dst that is not 4-byte aligned this
    is the count up to the address whose bits above bit 1 are aligned, which
    never makes dst aligned: the caller then uses unaligned stores. */
template <typename Ops>
int elementsToVectorBoundary(const float* dst)
{
    const std::uintptr_t lanes = static_cast<std::uintptr_t>(Ops::width);
    return static_cast<int>((lanes - ((address(dst) >> 2) & (lanes - 1))) & (lanes - 1));
}

} // namespace
} // namespace orvale::simd::kernels
