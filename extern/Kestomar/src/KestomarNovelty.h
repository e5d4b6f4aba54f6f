#pragma once

#include "CTBuffer.h"
#include "FeatureMatrix.h"

namespace orvkestomar
{

/** The building blocks of the novelty measure: the checkerboard kernel that is
    slid along the beats, the distance between two beat feature rows, and the
    bar phase read off a novelty curve.

    The kernel is +1 where both beats lie in the same half of the window and
    -1 across the halves, tapered by a Gaussian towards the window's ends, so
    laying it on a block of distances rewards blocks whose halves are alike
    inside and differ across.
*/

/** Fills out with the size x size checkerboard kernel, tapered by a Gaussian
    whose ends lie width standard deviations from the centre. size must be at
    least 2 and width finite (std::invalid_argument otherwise). */
void makeCheckerboardKernel(CTBuffer<float>& out, int size, float width);

/** 1 - cos(angle between a and b) over n values, in 0 .. 2; 0.5 when either
    row is all zero, so a silent beat is neither like nor unlike anything. */
float cosineDistance(const float* a, const float* b, int n) noexcept;

/** The offset 0 .. beatsPerBar - 1 whose every beatsPerBar-th novelty value
    sums highest (the first on a tie): the beat at which bars most often
    start. beatsPerBar must be at least 1 (std::invalid_argument otherwise). */
int estimateBeatPhase(const FeatureMatrix& novelty, int beatsPerBar);

} // namespace orvkestomar
