#include "EntryDeclarations.h"
#include "MagnitudeWideKernel.h"
#include "MaxMinKernel.h"
#include "OpsSse3.h"

// The SSE3 build's absolute values, element-wise maximum and split, double
// and integer magnitudes under their own names: the kernel templates over
// this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "MagnitudeWideMembers.inc"
