#pragma once

#include "Algorithms/FloatStorage.h"
#include "Algorithms/VectorView.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace orvale
{

namespace detail
{
/** Where a vector's elements come from: floats from the vector library's
    aligned allocator, everything else from array new (value-initialised, so
    flags and pointers never hold indeterminate values). */
template <typename T>
struct VectorStorage
{
    static T* allocate(std::uint64_t n) { return new T[n](); }
    static void release(T* p) noexcept { delete[] p; }
};

template <>
struct VectorStorage<float>
{
    static float* allocate(std::uint64_t n) { return vecAllocFloats(n); }
    static void release(float* p) noexcept { vecFreeFloats(p); }
};
} // namespace detail

/** An owning vector: a VectorView whose data and size always describe its own
    storage, so it can be passed wherever a view is expected.

    Copies are deep (each copy owns its own storage); moves hand the storage
    over and leave the source empty. A vector made by nonOwning() describes
    storage somebody else owns and never releases it.

    @code
    Vector<float> frame;
    frame.resize (4096);          // aligned, not initialised
    frame.resize (4096);          // same size: same storage, contents kept
    @endcode
*/
template <typename T>
class Vector : public VectorView<T>
{
public:
    /** An empty vector: null data, size 0, not owning. */
    Vector() noexcept = default;

    /** A vector of n elements, as resize (n). */
    explicit Vector(std::uint64_t n) { resize(n); }

    /** A vector that describes count elements it does not own. */
    static Vector nonOwning(T* first, std::uint64_t count) noexcept
    {
        Vector v;
        v.elements = first;
        v.numElements = count;
        return v;
    }

    Vector(const Vector& other) : VectorView<T>() { copyFrom(other); }

    Vector(Vector&& other) noexcept : VectorView<T>() { takeFrom(other); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other)
        {
            release();
            takeFrom(other);
        }
        return *this;
    }

    ~Vector() override { release(); }

    /** Makes the vector hold n elements. Owned storage of the same size is kept
        with its contents; otherwise the old storage is released and n new,
        uninitialised elements are obtained (none for n = 0). Throws
        std::bad_alloc, leaving the vector empty and not owning. */
    void resize(std::uint64_t n)
    {
        if (n == this->numElements && owning)
            return;
        release();
        if (n > 0)
        {
            this->elements = detail::VectorStorage<T>::allocate(n);
            this->numElements = n;
            owning = true;
        }
    }

    /** True when the storage was obtained by this vector and is released by it. */
    bool ownsData() const noexcept { return owning; }

private:
    void release() noexcept
    {
        if (owning)
            detail::VectorStorage<T>::release(this->elements);
        this->elements = nullptr;
        this->numElements = 0;
        owning = false;
    }

    void copyFrom(const Vector& other)
    {
        resize(other.numElements);
        std::copy(other.elements, other.elements + other.numElements, this->elements);
    }

    void takeFrom(Vector& other) noexcept
    {
        this->elements = other.elements;
        this->numElements = other.numElements;
        owning = other.owning;
        other.elements = nullptr;
        other.numElements = 0;
        other.owning = false;
    }

    bool owning = false;
};

} // namespace orvale
