#pragma once

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace orvkestomar
{

/** A two-dimensional buffer: rows of floats or ints of one length.

    All of the section analyser's arrays live in these. Float rows come from
    the vector-operation table, so they suit its operations; int rows and the
    row-pointer array come from the aligned allocator. An allocation that fails
    throws std::bad_alloc and leaves the buffer empty.

    @code
    CTBuffer<float> block;
    block.allocate (channels, 16384);   // zeroed
    float** rows = block.getRows();
    @endcode
*/
template <typename T>
class CTBuffer
{
    static_assert(std::is_same<T, float>::value || std::is_same<T, int>::value,
                  "rows hold floats or ints");

public:
    CTBuffer() { initVectorDispatch(-1); }
    virtual ~CTBuffer() { release(); }

    CTBuffer(const CTBuffer&) = delete;
    CTBuffer& operator=(const CTBuffer&) = delete;

    /** Replaces the content by numRows rows of rowLength elements, zeroed when
        zero is set. A row of length 0 still gets storage, so its pointer is
        never null. */
    void allocate(int numRows, int rowLength, bool zero = true)
    {
        const int stored = rowLength > 0 ? rowLength : 1;
        allocateRows(numRows, rowLength > 0 ? rowLength : 0, zero,
                     [stored](int) { return stored; });
    }

    /** Replaces the content by a triangle of numRows rows whose row r holds
        numRows - r elements (getLength() is numRows, the first row's length),
        zeroed when zero is set. It keeps a lag-major matrix of the pairs of
        numRows items, row m holding the pairs m apart, in half the memory of
        the square. */
    void allocateTriangle(int numRows, bool zero = true)
    {
        allocateRows(numRows, numRows, zero, [numRows](int r) { return numRows - r; });
        triangle = numRows > 0;
    }

    /** Frees every row and the row array; the buffer is empty afterwards. */
    void release() noexcept
    {
        if (rows != nullptr)
        {
            for (int r = 0; r < rowCount; ++r)
                freeRow(rows[r]);
            freeAligned(rows);
        }
        rows = nullptr;
        rowCount = 0;
        length = 0;
        triangle = false;
    }

    /** Exchanges the content with other. */
    void swap(CTBuffer& other) noexcept
    {
        std::swap(rows, other.rows);
        std::swap(rowCount, other.rowCount);
        std::swap(length, other.length);
        std::swap(triangle, other.triangle);
    }

    /** Sets every element of every row to zero. */
    void clear() noexcept
    {
        for (int r = 0; r < rowCount; ++r)
            std::memset(rows[r], 0, sizeof(T) * static_cast<size_t>(getRowLength(r)));
    }

    int getNumRows() const noexcept { return rowCount; }
    /** The length of the rows; of a triangle, that of its first row. */
    int getLength() const noexcept { return length; }
    /** The elements row r holds: getLength(), or getLength() - r in a triangle. */
    int getRowLength(int r) const noexcept { return triangle ? length - r : length; }
    bool isTriangle() const noexcept { return triangle; }
    bool isEmpty() const noexcept { return rowCount == 0; }

    /** The row pointers; null when the buffer is empty. */
    T** getRows() noexcept { return rows; }
    const T* const* getRows() const noexcept { return rows; }

    T* getRow(int r) noexcept { return rows[r]; }
    const T* getRow(int r) const noexcept { return rows[r]; }

protected:
    T** rows = nullptr;
    int rowCount = 0;
    int length = 0;
    bool triangle = false;

private:
    /** Replaces the content by numRows rows, row r of storedLength(r) elements;
        on a failed allocation everything is freed again before the throw. */
    template <typename StoredLength>
    void allocateRows(int numRows, int rowLength, bool zero, StoredLength storedLength)
    {
        release();
        if (numRows <= 0)
            return;

        rows = static_cast<T**>(allocateAligned(sizeof(T*) * static_cast<size_t>(numRows), 8));
        std::memset(rows, 0, sizeof(T*) * static_cast<size_t>(numRows));
        rowCount = numRows;
        length = rowLength;
        try
        {
            for (int r = 0; r < numRows; ++r)
            {
                const int stored = storedLength(r);
                rows[r] = allocateRow(stored);
                if (zero)
                    std::memset(rows[r], 0, sizeof(T) * static_cast<size_t>(stored));
            }
        }
        catch (...)
        {
            release();
            throw;
        }
    }

    static T* allocateRow(int n)
    {
        if constexpr (std::is_same<T, float>::value)
            return vectorOps().vecAlloc(n);
        else
            return static_cast<T*>(allocateAligned(sizeof(T) * static_cast<size_t>(n), 8));
    }

    static void freeRow(T* row) noexcept
    {
        if constexpr (std::is_same<T, float>::value)
            vectorOps().vecFree(&row);
        else
            freeAligned(row);
    }
};

/** A CTBuffer whose length can be lowered while the rows keep their storage:
    the cue entry rows shrink when entries are pruned. */
template <typename T>
class CShrinkableTBuffer : public CTBuffer<T>
{
public:
    /** Lowers the length to newLength (0 .. the current length); a longer
        length is ignored, since the rows have no storage for it. */
    void shrink(int newLength) noexcept
    {
        if (newLength >= 0 && newLength < this->length)
            this->length = newLength;
    }
};

} // namespace orvkestomar
