#include "EntryDeclarations.h"
#include "LnDoubleKernel.h"
#include "LnIntegerKernel.h"
#include "OpsSse41.h"

// The SSE4.1 build's logarithm kernels beyond the float entries: the
// 128-bit code every build shares.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "LnWideMembers.inc"
