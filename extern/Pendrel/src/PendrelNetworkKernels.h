#pragma once

#include <cstdint>

/** The network's two hot loops, each in a build for 4-float vectors (SSE2, the
    x86-64 baseline) and one for 8-float vectors (AVX), chosen once at run time.

    Both work on gate rows padded from the 100 gates (input, forget, cell, output
    of 25 units) to paddedGateWidth columns, so that a row is whole vectors in
    either build; the padding columns of the weights and the bias are zero, and
    whatever lands in the padding of a result is ignored.

    Every sum is formed in one fixed order (the starting value, then the terms in
    ascending order) with separate single-precision multiplications and
    additions, so both builds give the same bits.

    @code
    const PendrelNetworkKernels kernels = choosePendrelNetworkKernels(); // once
    kernels.project (x, numRows, numInputs, kernel, bias, projections);
    kernels.addRecurrent (projections + t * paddedGateWidth, hidden, recurrentKernel, gates);
    @endcode
*/
namespace orvale
{

/** Columns of a padded gate row: a multiple of both vector widths. */
constexpr int paddedGateWidth = 104;

/** The input projection of numRows frames:
    out[r * paddedGateWidth + j] = bias[j] + sum over i < numInputs of
    x[r * numInputs + i] * kernel[i * paddedGateWidth + j], the inputs added in
    ascending order after the bias. out must not overlap the inputs. */
using PendrelInputProjection = void (*)(const float* x, std::uint64_t numRows, int numInputs,
                                        const float* kernel, const float* bias,
                                        float* out) noexcept;

/** The gates of one recurrence step:
    gates[j] = projection[j] + sum over k < 25 of hidden[k] * recurrentKernel[k * paddedGateWidth
    + j], the hidden values added in ascending order after the projection. */
using PendrelRecurrentGates = void (*)(const float* projection, const float* hidden,
                                       const float* recurrentKernel, float* gates) noexcept;

/** One build's kernels. */
struct PendrelNetworkKernels
{
    PendrelInputProjection project;
    PendrelRecurrentGates addRecurrent;
};

/** The fastest build this processor runs and the vector-operation table allows: AVX where
    the processor and the system support it and the table's level is AVX, SSE2 otherwise (so a
    lowered level, as the level tests set it, runs the baseline build). */
PendrelNetworkKernels choosePendrelNetworkKernels() noexcept;

/** The build with 4-float vectors. */
PendrelNetworkKernels pendrelNetworkKernelsSse2() noexcept;
/** The build with 8-float vectors; only for processors with AVX. */
PendrelNetworkKernels pendrelNetworkKernelsAvx() noexcept;

} // namespace orvale
