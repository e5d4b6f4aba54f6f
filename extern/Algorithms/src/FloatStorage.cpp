#include "Algorithms/FloatStorage.h"

#include "VectorFft/VectorOps.h"

#include <limits>
#include <new>

namespace orvale
{

float* vecAllocFloats(std::uint64_t n)
{
    // The table counts in 32-bit ints; a larger request cannot be described to it.
    if (n == 0 || n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw std::bad_alloc();
    float* p = vectorOps().vecAlloc(static_cast<int>(n));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void vecFreeFloats(float* p) noexcept
{
    if (p != nullptr)
        vectorOps().vecFree(&p);
}

} // namespace orvale
