#include "PendrelLargeArray.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvale
{

namespace
{

constexpr std::size_t hugePage = std::size_t{2} << 20;

} // namespace

void* allocatePendrelLargeBytes(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* memory = nullptr;
    if (bytes >= hugePage)
    {
        // Whole huge pages, so the advice covers all of the array.
        const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        if (rounded < bytes)
            throw std::bad_alloc();
        memory = std::aligned_alloc(hugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Only advice: refused (no huge pages configured), the memory works all the same.
        if (memory != nullptr)
            madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    }
    else
    {
        memory = std::malloc(bytes);
    }
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void releasePendrelLargeBytes(void* memory) noexcept
{
    std::free(memory);
}

} // namespace orvale
