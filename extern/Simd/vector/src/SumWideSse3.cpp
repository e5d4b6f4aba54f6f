#include "EntryDeclarations.h"
#include "OpsSse3.h"
#include "SumWideKernel.h"

// The SSE3 build's sums, standard deviations and scaled conversions: the kernel templates over this
// build's SSE2 operations.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "SumWideMembers.inc"
