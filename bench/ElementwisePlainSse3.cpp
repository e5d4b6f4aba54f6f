/*
 * Builds the baseline set of plain loops from the shared source and exports it as function
 * pointers, listed in the order of the struct's fields.
 */
#include "ElementwisePlainLoops.h"

namespace plainSse3
{
#include "ElementwisePlainLoops.inc"
} // namespace plainSse3

const PlainLoops plainLoopsSse3 = {
    plainSse3::zero,       plainSse3::replaceBelow, plainSse3::replaceAbove,
    plainSse3::addScalar,  plainSse3::mulScalar,    plainSse3::addInPlace,
    plainSse3::subInPlace, plainSse3::mulInPlace,   plainSse3::multiplyAccumulate,
    plainSse3::divInPlace, plainSse3::sqrtInPlace,  plainSse3::absInPlace,
    plainSse3::magnitude,
};
