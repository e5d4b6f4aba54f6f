#pragma once

#include "CTBuffer.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace orvkestomar
{

/** A growable list of rows, each of a fixed number of values with a time:
    frame features (28 values per frame), beat features, and curves of one
    value per beat.

    Storage grows in large steps so that appending rarely allocates. A matrix
    of one column keeps all values in a single row; wider matrices keep one row
    per entry. Growth happens before an append that would leave no free row,
    so a matrix always keeps one row spare.

    @code
    FeatureMatrix frames;
    frames.init (2000, 2000, 28);
    frames.appendRow (features, time);
    const float* values = frames.getRow (0);
    @endcode
*/
template <typename T>
class TimedRowMatrix
{
public:
    /** Empties the matrix and allocates capacity zeroed rows of columns values
        (columns below 1 count as 1); every growth adds step rows. */
    void init(int capacityToUse, int stepToUse, int columnsToUse)
    {
        capacity = capacityToUse > 0 ? capacityToUse : 0;
        step = stepToUse;
        columns = columnsToUse > 0 ? columnsToUse : 1;
        count = 0;
        allocateStorage(values, times, capacity);
        spareValues.release();
        spareTimes.release();
    }

    /** Appends one row (columns values) with its time, growing first when
        needed. */
    void appendRow(const T* row, float time)
    {
        grow();
        if (columns == 1)
            values.getRow(0)[count] = row[0];
        else
            std::memcpy(values.getRow(count), row, sizeof(T) * static_cast<size_t>(columns));
        times.getRow(0)[count] = time;
        ++count;
    }

    /** Adds step rows (or as many as keep one row free) when the next append
        would fill the last row, the values and times in use being kept. */
    void grow()
    {
        if (count + 1 < capacity)
            return;

        int newCapacity = capacity + (step > 0 ? step : 0);
        if (newCapacity < count + 2)
            newCapacity = count + 2;

        allocateStorage(spareValues, spareTimes, newCapacity);
        if (columns == 1)
            std::memcpy(spareValues.getRow(0), values.getRow(0),
                        sizeof(T) * static_cast<size_t>(count));
        else
            for (int i = 0; i < count; ++i)
                std::memcpy(spareValues.getRow(i), values.getRow(i),
                            sizeof(T) * static_cast<size_t>(columns));
        std::memcpy(spareTimes.getRow(0), times.getRow(0),
                    sizeof(float) * static_cast<size_t>(count));

        // The spare buffers are only copy space; swapping the storage in and
        // releasing the old one keeps a grown matrix from holding two copies.
        values.swap(spareValues);
        times.swap(spareTimes);
        spareValues.release();
        spareTimes.release();
        capacity = newCapacity;
    }

    /** The row whose time is nearest to t, the first on a tie; 0 when empty and
        the last row for t = FLT_MAX. */
    int findNearestFrame(float t) const noexcept
    {
        if (count == 0)
            return 0;
        if (t == FLT_MAX)
            return count - 1;
        const float* time = times.getRow(0);
        float best = FLT_MAX;
        int bestIndex = 0;
        for (int i = 0; i < count; ++i)
        {
            const float distance = std::fabs(time[i] - t);
            if (distance < best)
            {
                best = distance;
                bestIndex = i;
            }
        }
        return bestIndex;
    }

    int getCount() const noexcept { return count; }
    int getCapacity() const noexcept { return capacity; }
    int getColumns() const noexcept { return columns; }
    int getStep() const noexcept { return step; }

    /** The values of row i: columns values, or the single value at i of a
        one-column matrix. */
    T* getRow(int i) noexcept { return columns == 1 ? values.getRow(0) + i : values.getRow(i); }
    const T* getRow(int i) const noexcept
    {
        return columns == 1 ? values.getRow(0) + i : values.getRow(i);
    }

    float getTime(int i) const noexcept { return times.getRow(0)[i]; }

    /** All times, count in use. */
    const float* getTimes() const noexcept { return times.getRow(0); }

    /** The value storage: one row of all values for one column, else one row
        per entry. */
    const CTBuffer<T>& getValues() const noexcept { return values; }

private:
    void allocateStorage(CTBuffer<T>& v, CTBuffer<float>& t, int rows) const
    {
        if (columns == 1)
            v.allocate(1, rows);
        else
            v.allocate(rows, columns);
        t.allocate(1, rows);
    }

    CTBuffer<T> values;
    CTBuffer<float> times;
    CTBuffer<T> spareValues;
    CTBuffer<float> spareTimes;
    int step = 0;
    int capacity = 0;
    int count = 0;
    int columns = 1;
};

/** Frame features, beat features and curves. */
using FeatureMatrix = TimedRowMatrix<float>;

/** Boundary candidates: beat positions (one int column) with their times. */
using BoundaryCandidates = TimedRowMatrix<int>;

} // namespace orvkestomar
