#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace orvale
{

/** Layout tag of the complex containers: a complex element is a pair of
    floats, real part first, imaginary part second; runs are arrays of pairs. */
struct ComplexInterleavedLayout
{
};

template <typename T, typename Layout = ComplexInterleavedLayout>
class ComplexVectorView;

/** A non-owning view of a run of interleaved complex elements.

    The view describes length complex elements from data and looks at numBins
    of them starting at element offset: element k of the view is the pair at
    floats 2 (offset + k) and 2 (offset + k) + 1 from data.

    @code
    ComplexVectorView<float> spectrum (pairs, 2049, 0, 2049);
    ComplexVectorView<float> low = spectrum.withNumBins (513);
    float re = low.getBin (3)[0], im = low.getBin (3)[1];
    @endcode
*/
template <typename T>
class ComplexVectorView<T, ComplexInterleavedLayout>
{
public:
    ComplexVectorView() noexcept = default;

    /** A view of bins elements from element first of a run of available elements. */
    ComplexVectorView(T* run, std::uint64_t available, std::uint64_t first,
                      std::uint64_t bins) noexcept
        : data(run), length(available), offset(first), numBins(bins)
    {
    }

    /** A view of float converts to a view of const float. */
    template <typename U,
              typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    ComplexVectorView(const ComplexVectorView<U, ComplexInterleavedLayout>& other) noexcept
        : data(other.getData()), length(other.getLength()), offset(other.getOffset()),
          numBins(other.getNumBins())
    {
    }

    ComplexVectorView(const ComplexVectorView&) noexcept = default;
    ComplexVectorView& operator=(const ComplexVectorView&) noexcept = default;
    virtual ~ComplexVectorView() = default;

    /** Complex element 0 of the underlying run. */
    T* getData() const noexcept { return data; }

    /** Complex elements available from getData(). */
    std::uint64_t getLength() const noexcept { return length; }

    /** Index, in complex elements, of the view's first element. */
    std::uint64_t getOffset() const noexcept { return offset; }

    /** Complex elements in the view. */
    std::uint64_t getNumBins() const noexcept { return numBins; }

    /** The pair (real, imaginary) of element k of the view. */
    T* getBin(std::uint64_t k) const noexcept
    {
        assert(k < numBins);
        return data + 2 * (offset + k);
    }

    /** The same run seen with fewer (or as many) elements. */
    ComplexVectorView withNumBins(std::uint64_t bins) const noexcept
    {
        assert(offset + bins <= length);
        ComplexVectorView narrower(*this);
        narrower.numBins = bins;
        return narrower;
    }

protected:
    T* data = nullptr;         ///< complex element 0 of the underlying run
    std::uint64_t length = 0;  ///< complex elements available from data
    std::uint64_t offset = 0;  ///< first element of the view
    std::uint64_t numBins = 0; ///< elements in the view
};

} // namespace orvale
