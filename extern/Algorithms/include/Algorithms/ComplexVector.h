#pragma once

#include "Algorithms/ComplexVectorView.h"
#include "Algorithms/Vector.h"

#include <cstdint>
#include <new>
#include <utility>

namespace orvale
{

template <typename T, typename Layout = ComplexInterleavedLayout>
class ComplexVector;

/** An owning run of interleaved complex elements: the view fields always
    describe its own storage (2 x numBins aligned floats, offset 0).

    Copies are deep; moves hand the storage over and leave the source empty.

    @code
    ComplexVector<float> spectrum;
    spectrum.resize (2049);
    @endcode
*/
template <>
class ComplexVector<float, ComplexInterleavedLayout>
    : public ComplexVectorView<float, ComplexInterleavedLayout>
{
public:
    ComplexVector() noexcept = default;

    /** A vector of bins elements, as resize (bins). */
    explicit ComplexVector(std::uint64_t bins) { resize(bins); }

    ComplexVector(const ComplexVector& other) : ComplexVectorView(), storage(other.storage)
    {
        describeStorage();
    }

    ComplexVector(ComplexVector&& other) noexcept
        : ComplexVectorView(), storage(std::move(other.storage))
    {
        describeStorage();
        other.describeStorage();
    }

    ComplexVector& operator=(const ComplexVector& other)
    {
        if (this != &other)
        {
            try
            {
                storage = other.storage;
            }
            catch (...)
            {
                describeStorage();
                throw;
            }
            describeStorage();
        }
        return *this;
    }

    ComplexVector& operator=(ComplexVector&& other) noexcept
    {
        if (this != &other)
        {
            storage = std::move(other.storage);
            describeStorage();
            other.describeStorage();
        }
        return *this;
    }

    ~ComplexVector() override = default;

    /** Makes the vector hold bins uninitialised elements (storage and contents
        kept when the size is unchanged). Throws std::bad_alloc, leaving the
        vector empty. */
    void resize(std::uint64_t bins)
    {
        if (bins > UINT64_MAX / 2)
            throw std::bad_alloc();
        try
        {
            storage.resize(2 * bins);
        }
        catch (...)
        {
            describeStorage();
            throw;
        }
        describeStorage();
    }

    /** The floats behind the elements: 2 x getNumBins(). */
    const Vector<float>& getStorage() const noexcept { return storage; }

private:
    void describeStorage() noexcept
    {
        data = storage.data();
        length = storage.size() / 2;
        offset = 0;
        numBins = length;
    }

    Vector<float> storage;
};

} // namespace orvale
