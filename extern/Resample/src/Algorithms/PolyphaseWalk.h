#pragma once

#include <cstddef>
#include <cstdint>

/** The read-position arithmetic both classic resamplers share, whatever their
    sample type. Positions are taken in Q15 frames so that every block cut
    of a stream lands on the same filter phases. For output frame k the whole
    part picks the centre input frame; the fraction picks where the left half
    (the centre frame and earlier ones) and the right half (later frames)
    start in a filter table read in steps of phaseStep. kernel(x, leftStart,
    rightStart, outIndex) computes one sample from its centre sample x and
    stores it at element outIndex of the interleaved output. */
template <typename Sample, typename Kernel>
inline void forEachOutputSample(const Sample* frame0, std::ptrdiff_t stride, int outputCount,
                                double position, double positionStep, int phaseStep,
                                Kernel&& kernel)
{
    for (int k = 0; k < outputCount; ++k)
    {
        const std::int64_t t = static_cast<std::int64_t>(position * 32768.0);
        const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(t >> 15);
        const int fraction = static_cast<int>(t & 32767);
        const int leftStart =
            static_cast<int>((static_cast<std::int64_t>(fraction) * phaseStep) >> 15);
        const int rightStart =
            fraction == 0
                ? phaseStep
                : static_cast<int>(
                      (static_cast<std::int64_t>((32768 - fraction) & 32767) * phaseStep) >> 15);

        for (std::ptrdiff_t c = 0; c < stride; ++c)
            kernel(frame0 + centre * stride + c, leftStart, rightStart, k * stride + c);
        position += positionStep;
    }
}
