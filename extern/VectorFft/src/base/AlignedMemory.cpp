#include "VectorFft/AlignedMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace
{
// posix_memalign wants at least pointer alignment, and a 0-byte request must
// still give a block that can be freed.
void* runtimeAlignedMalloc(size_t bytes, int alignment)
{
    size_t align = alignment < static_cast<int>(sizeof(void*)) ? sizeof(void*)
                                                               : static_cast<size_t>(alignment);
    void* block = nullptr;
    if (posix_memalign(&block, align, bytes == 0 ? 1 : bytes) != 0)
        return nullptr;
    return block;
}

// glibc has no aligned realloc: allocate the new block first and copy, so a
// failure leaves the old block and its content untouched.
void* runtimeAlignedRealloc(void* block, size_t bytes, int alignment)
{
    void* moved = runtimeAlignedMalloc(bytes, alignment);
    if (moved == nullptr)
        return nullptr;
    if (block != nullptr)
    {
        size_t oldBytes = malloc_usable_size(block);
        std::memcpy(moved, block, oldBytes < bytes ? oldBytes : bytes);
        std::free(block);
    }
    return moved;
}

void runtimeAlignedFree(void* block)
{
    std::free(block);
}

constexpr uintptr_t simdAlignment = 32;
constexpr int simdOverhead = 40; // room for the alignment gap and the raw pointer
} // namespace

MemoryHooks memoryHooks = {runtimeAlignedMalloc, runtimeAlignedRealloc, runtimeAlignedFree};
SimdMemoryHooks simdMemoryHooks = {std::malloc, std::free};

void* allocateAligned(size_t bytes, int alignment)
{
    void* block = memoryHooks.allocate(bytes, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* reallocateAligned(void* block, size_t bytes, int alignment)
{
    void* moved = memoryHooks.reallocate(block, bytes, alignment);
    if (moved == nullptr)
        throw std::bad_alloc();
    return moved;
}

void freeAligned(void* block) noexcept
{
    if (block != nullptr)
        memoryHooks.free(block);
}

extern "C" void* simdMallocAligned(int bytes)
{
    if (bytes <= 0)
        return nullptr;
    void* raw = simdMemoryHooks.malloc(static_cast<size_t>(bytes) + simdOverhead);
    if (raw == nullptr)
        return nullptr;
    // The user block starts 8 to 39 bytes above raw; raw sits just below it.
    uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + simdOverhead - 1) & ~(simdAlignment - 1);
    std::memcpy(reinterpret_cast<void*>(user - sizeof(void*)), &raw, sizeof(void*));
    return reinterpret_cast<void*>(user);
}

extern "C" void simdFreeAligned(void* block)
{
    if (block == nullptr)
        return;
    void* raw;
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    simdMemoryHooks.free(raw);
}
