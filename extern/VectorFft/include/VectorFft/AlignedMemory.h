#pragma once

#include <cstddef>

/** Aligned memory of the vector library and of the SIMD library.

    The vector library allocates through three replaceable hooks and reports
    exhaustion by throwing std::bad_alloc; whatever it hands out must go back
    through freeAligned(). The SIMD library's own allocator returns 32-byte
    aligned blocks carved out of plain malloc blocks and reports exhaustion by
    returning null.

    @code
    float* x = static_cast<float*>(allocateAligned(1024 * sizeof(float), 32));
    ...
    freeAligned(x);
    @endcode
*/

/** The vector library's allocation functions. The defaults use the C runtime's
    aligned allocation; tests swap them to inject failures. */
struct MemoryHooks
{
    void* (*allocate)(size_t bytes, int alignment);
    void* (*reallocate)(void* block, size_t bytes, int alignment);
    void (*free)(void* block);
};

/** The hooks in use; set statically, never changed by the library itself. */
extern MemoryHooks memoryHooks;

/** The SIMD library's plain allocation functions (malloc and free by default). */
struct SimdMemoryHooks
{
    void* (*malloc)(size_t bytes);
    void (*free)(void* block);
};

extern SimdMemoryHooks simdMemoryHooks;

/** Allocates bytes aligned to alignment (a power of two); throws std::bad_alloc
    when the allocate hook fails. A request of 0 bytes still returns a block. */
void* allocateAligned(size_t bytes, int alignment);

/** Resizes a block from allocateAligned, keeping its content and its alignment;
    throws std::bad_alloc (leaving block untouched) when the hook fails. */
void* reallocateAligned(void* block, size_t bytes, int alignment);

/** Releases a block from allocateAligned or reallocateAligned; null does nothing. */
void freeAligned(void* block) noexcept;

extern "C"
{

    /** A 32-byte aligned block of bytes carved out of one malloc block of bytes + 40;
        null when bytes <= 0 or when malloc fails. */
    void* simdMallocAligned(int bytes);

    /** Releases a block from simdMallocAligned; null does nothing. */
    void simdFreeAligned(void* block);
}
