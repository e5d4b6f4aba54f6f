#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace orvale
{

/** The untyped allocation behind PendrelLargeArray: null for 0 bytes, throws
    std::bad_alloc when the memory is not available. */
void* allocatePendrelLargeBytes(std::size_t bytes);
void releasePendrelLargeBytes(void* memory) noexcept;

/** An uninitialised array for the tracker's per-frame records (the
    network's layer outputs, the decoder's back pointers), which run to
    megabytes or tens of megabytes for a song.

    Such an array is written once from start to end, so the first touch of
    every 4 KiB page costs a page fault; under virtualisation a fault costs
    several microseconds, and the faults of one record took longer than the
    writes. An array of 2 MiB or more therefore starts on a 2 MiB boundary and
    asks the kernel for huge pages (one fault per 2 MiB); where the kernel
    gives none, it behaves as ordinary memory. Smaller arrays come from the
    ordinary heap. Elements must be trivially copyable; moving transfers the
    memory, copying is not offered.
*/
template <typename T>
class PendrelLargeArray
{
public:
    PendrelLargeArray() = default;
    /** Throws std::bad_alloc when the memory is not available. */
    explicit PendrelLargeArray(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        memory = allocatePendrelLargeBytes(count * sizeof(T));
    }
    ~PendrelLargeArray() { releasePendrelLargeBytes(memory); }

    PendrelLargeArray(PendrelLargeArray&& other) noexcept : memory(other.memory)
    {
        other.memory = nullptr;
    }
    PendrelLargeArray& operator=(PendrelLargeArray&& other) noexcept
    {
        if (this != &other)
        {
            releasePendrelLargeBytes(memory);
            memory = other.memory;
            other.memory = nullptr;
        }
        return *this;
    }
    PendrelLargeArray(const PendrelLargeArray&) = delete;
    PendrelLargeArray& operator=(const PendrelLargeArray&) = delete;

    T* get() const noexcept { return static_cast<T*>(memory); }
    T& operator[](std::size_t i) const noexcept { return get()[i]; }

private:
    void* memory = nullptr;
};

} // namespace orvale
