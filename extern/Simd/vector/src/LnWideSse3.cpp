#include "EntryDeclarations.h"
#include "ExpKernel.h"
#include "LnDoubleKernel.h"
#include "LnIntegerKernel.h"
#include "OpsSse3.h"

// The SSE3 build's exponential and logarithm kernels under their own names:
// the 128-bit code every build shares, over this build's SSE2 operations.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "LnWideMembers.inc"
