#include "EntryDeclarations.h"
#include "OpsSse41.h"
#include "SumWideKernel.h"

// The SSE4.1 build's sums, standard deviations and scaled conversions: the SSE3 build's code
// compiled for this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "SumWideMembers.inc"
