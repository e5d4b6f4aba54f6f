#include "EntryDeclarations.h"
#include "LnDoubleKernel.h"
#include "LnIntegerKernel.h"
#include "OpsAvx.h"

// The AVX build's logarithm kernels beyond the float entries: the
// 128-bit code every build shares, VEX-encoded.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "LnWideMembers.inc"
