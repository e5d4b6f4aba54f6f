#include "EntryDeclarations.h"
#include "OpsAvx.h"
#include "SearchKernel.h"
#include "SearchWideKernel.h"

// The AVX build's double and 16-bit value searches: the 128-bit code of the
// other builds, VEX-encoded.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "SearchWideMembers.inc"
