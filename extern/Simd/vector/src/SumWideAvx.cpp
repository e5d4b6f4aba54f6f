#include "EntryDeclarations.h"
#include "OpsAvx.h"
#include "SumWideKernel.h"

// The AVX build's float sums under their own names: its 8-lane order.

using namespace orvale::simd;
using namespace orvale::simd::avx;

#define ORV_THIS_BUILD ORV_PICK_AVX
#include "SumWideMembers.inc"
