#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** Memory for one array under test, placed a chosen number of bytes past a
    64-byte boundary (odd offsets included) between guard zones of a known
    pattern, so a test sees both misaligned access and any write outside the
    array.
    @code
    orvtest::GuardedArray<float> dst(values, 3); // 3 bytes past a boundary
    simdAbsInPlaceSse3(dst.data(), n);
    EXPECT_TRUE(dst.guardsIntact());
    @endcode */
namespace orvtest
{

class GuardedBytes
{
public:
    static constexpr std::size_t guardBytes = 64;
    static constexpr unsigned char guardByte = 0xA5;

    /** bytes usable bytes, zero at first, offsetBytes past a 64-byte boundary. */
    GuardedBytes(std::size_t bytes, std::size_t offsetBytes)
        : size(bytes), storage(bytes + offsetBytes + 2 * guardBytes + 64, 0)
    {
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data()) + guardBytes;
        start = reinterpret_cast<unsigned char*>((base + 63) & ~std::uintptr_t{63}) + offsetBytes;
        for (unsigned char* p = storage.data(); p != start; ++p)
            *p = guardByte;
        for (unsigned char* p = start + size; p != storage.data() + storage.size(); ++p)
            *p = guardByte;
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    unsigned char* bytes() { return start; }
    const unsigned char* bytes() const { return start; }
    std::size_t byteCount() const { return size; }

    /** Whether every byte outside the usable ones still holds the guard. */
    bool guardsIntact() const
    {
        for (const unsigned char* p = storage.data(); p < start; ++p)
            if (*p != guardByte)
                return false;
        for (const unsigned char* p = start + size; p < storage.data() + storage.size(); ++p)
            if (*p != guardByte)
                return false;
        return true;
    }

private:
    std::size_t size;
    std::vector<unsigned char> storage;
    unsigned char* start = nullptr;
};

/** count elements of T in guarded bytes; elements are read and written by
    memcpy, so any offset is fine. */
template <typename T>
class GuardedArray : public GuardedBytes
{
public:
    GuardedArray(std::size_t count, std::size_t offsetBytes)
        : GuardedBytes(count * sizeof(T), offsetBytes)
    {
    }
    GuardedArray(const std::vector<T>& values, std::size_t offsetBytes)
        : GuardedArray(values.size(), offsetBytes)
    {
        fill(values);
    }

    T* data() { return reinterpret_cast<T*>(bytes()); }
    std::size_t count() const { return byteCount() / sizeof(T); }
    T at(std::size_t i) const
    {
        T x;
        std::memcpy(&x, bytes() + i * sizeof(T), sizeof x);
        return x;
    }
    /** Copies the first count() of values in (an empty array copies nothing). */
    void fill(const std::vector<T>& values)
    {
        if (count() != 0)
            std::memcpy(bytes(), values.data(), byteCount());
    }
    std::vector<T> read() const
    {
        std::vector<T> values(count());
        if (count() != 0)
            std::memcpy(values.data(), bytes(), byteCount());
        return values;
    }
};

} // namespace orvtest
