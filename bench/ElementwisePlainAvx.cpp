/*
 * Compiles the shared plain loops inside a namespace of their own, so their names cannot clash
 * with the other sets, and publishes them as a table.
 */
#include "ElementwisePlainLoops.h"

namespace plainAvx
{
#include "ElementwisePlainLoops.inc"
} // namespace plainAvx

const PlainLoops plainLoopsAvx = {
    plainAvx::zero,       plainAvx::replaceBelow, plainAvx::replaceAbove,
    plainAvx::addScalar,  plainAvx::mulScalar,    plainAvx::addInPlace,
    plainAvx::subInPlace, plainAvx::mulInPlace,   plainAvx::multiplyAccumulate,
    plainAvx::divInPlace, plainAvx::sqrtInPlace,  plainAvx::absInPlace,
    plainAvx::magnitude,
};
