/*
 * Instantiates the shared loops once more under a separate namespace; the table is positional, so
 * swapping two entries of equal signature would compile but mislabel timings.
 */
#include "ElementwisePlainLoops.h"

namespace plainSse41
{
#include "ElementwisePlainLoops.inc"
} // namespace plainSse41

const PlainLoops plainLoopsSse41 = {
    plainSse41::zero,       plainSse41::replaceBelow, plainSse41::replaceAbove,
    plainSse41::addScalar,  plainSse41::mulScalar,    plainSse41::addInPlace,
    plainSse41::subInPlace, plainSse41::mulInPlace,   plainSse41::multiplyAccumulate,
    plainSse41::divInPlace, plainSse41::sqrtInPlace,  plainSse41::absInPlace,
    plainSse41::magnitude,
};
