#pragma once

#include "Algorithms/ComplexVectorView.h"
#include "Algorithms/FloatStorage.h"
#include "Algorithms/VectorView.h"

#include <cstdint>

namespace orvale
{

/** Bulk float operations on views, the way the block algorithms and the beat
    tracker touch float data. Most forward to one slot of the vector-operation
    table and so run the processor level chosen at start-up; copy, shift, ramp
    and sums are written out here.

    Sizes are not checked in release builds: the count comes from the view
    named on each line and the other view must hold at least that many
    elements (debug builds assert it). Counts are narrowed to the table's
    32-bit ints; views of more than 2^31 - 1 elements are not supported.

    @code
    orvale::copy (output, channel0);
    orvale::add (output, channel1);
    orvale::multiply (output, 0.5f);
    @endcode
*/

/** dst[i] += src[i]; count from dst. */
void add(VectorView<float> dst, VectorView<const float> src) noexcept;

/** x[i] *= c. */
void multiply(VectorView<float> x, float c) noexcept;

/** dst[i] *= src[i]; count from dst. */
void multiplyElementwise(VectorView<float> dst, VectorView<const float> src) noexcept;

/** x[i] = e^x[i]. */
void expInPlace(VectorView<float> x) noexcept;

/** Sum of a[i] b[i]; count from a; 0 for an empty view. */
float dotProduct(VectorView<const float> a, VectorView<const float> b) noexcept;

/** Root mean square; 0 for an empty view. */
float rms(VectorView<const float> x) noexcept;

/** Index of the largest element, the first one on ties; -1 for an empty view. */
std::int64_t argMax(VectorView<float> x) noexcept;

/** dst[k] = modulus of src element k for k below src's bin count (always the
    SSE3-build magnitude, whatever the table's level). */
void magnitude(ComplexVectorView<const float> src, VectorView<float> dst) noexcept;

/** Copies all src elements to the start of dst; the runs may overlap. */
void copy(VectorView<float> dst, VectorView<const float> src) noexcept;

/** Sets every element to value. */
void fill(VectorView<float> x, float value) noexcept;

/** Sets every element to 0.0. */
void clear(VectorView<float> x) noexcept;

/** Linear ramp from start: step (end - start) / (n - 1) with endpoint (the last
    element is end), else (end - start) / n. One element with endpoint holds start. */
void linspace(VectorView<float> x, float start, float end, bool endpoint) noexcept;

/** Shifts dst left by src's size and places src at its end (src no longer than dst). */
void pushBack(VectorView<float> dst, VectorView<const float> src) noexcept;

/** Plain float sum from element 0 upwards; 0 for an empty view. */
float sum(VectorView<const float> x) noexcept;

/** Sum of |x[i]| accumulated in double precision, rounded to float; 0 for count <= 0. */
float sumAbs(const float* x, std::int32_t count) noexcept;

/** x[i] *= 1 / sumAbs(x); an all-zero view gives non-finite values. */
void normaliseL1(VectorView<float> x) noexcept;

/** Turns the packed spectrum of an N-point transform into numBins = N/2 + 1
    complex bins at firstBin: (DC, 0), bins 1 .. N/2 - 1, (Nyquist, 0).
    firstBinImag is firstBin + 1; packed may be firstBin itself. */
void unpackSpectrum(float* firstBin, float* firstBinImag, const float* packed,
                    std::int32_t numBins) noexcept;

} // namespace orvale
