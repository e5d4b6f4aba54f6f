#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace orvale
{

/** A non-owning view of a contiguous run of elements: {data, size}.

    Views are small records passed by value; they never outlive the storage
    they describe and no operation keeps one after it returns. A view of T
    converts to a view of const T.

    @code
    VectorView<float> all (samples, 1024);
    VectorView<const float> tail = all.getSubView (512, 512);
    @endcode
*/
template <typename T>
class VectorView
{
public:
    using ElementType = T;

    VectorView() noexcept = default;

    /** A view of count elements from first. */
    VectorView(T* first, std::uint64_t count) noexcept : elements(first), numElements(count) {}

    /** A view of U converts to a view of const U (and other qualification-only changes). */
    template <typename U, typename = std::enable_if_t<!std::is_same_v<U, T> &&
                                                      std::is_convertible_v<U (*)[], T (*)[]>>>
    VectorView(const VectorView<U>& other) noexcept
        : elements(other.data()), numElements(other.size())
    {
    }

    VectorView(const VectorView&) noexcept = default;
    VectorView& operator=(const VectorView&) noexcept = default;
    virtual ~VectorView() = default;

    /** First element; null for an empty view. */
    T* data() const noexcept { return elements; }

    /** Number of elements. */
    std::uint64_t size() const noexcept { return numElements; }

    bool empty() const noexcept { return numElements == 0; }

    T& operator[](std::uint64_t i) const noexcept
    {
        assert(i < numElements);
        return elements[i];
    }

    T* begin() const noexcept { return elements; }
    T* end() const noexcept { return elements + numElements; }

    /** The view of count elements starting at element first. */
    VectorView getSubView(std::uint64_t first, std::uint64_t count) const noexcept
    {
        assert(first <= numElements && count <= numElements - first);
        return VectorView(elements + first, count);
    }

protected:
    T* elements = nullptr;
    std::uint64_t numElements = 0;
};

} // namespace orvale
