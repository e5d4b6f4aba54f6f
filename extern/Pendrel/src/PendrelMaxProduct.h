#pragma once

namespace orvale
{

/** The Viterbi step of a state with many predecessors: the largest of
    values[k] x weights[k] over k < n, and the first k that gives it.

    The choice is the one of a plain scan that keeps its best product and
    replaces it only by a strictly larger one, so ties go to the lowest k;
    the product is the same single-precision multiplication, so the result
    is bit for bit that of the scan. The inputs must be finite (the decoder's
    scores and weights always are). With SSE2 the maximum is found four
    products at a time and the index in a second pass that stops at the
    first match; otherwise the scan itself runs. n must be at least 1.
*/
int firstMaxProduct(const float* values, const float* weights, int n, float& best) noexcept;

/** The plain scan, the reference for firstMaxProduct. */
int firstMaxProductScan(const float* values, const float* weights, int n, float& best) noexcept;

} // namespace orvale
