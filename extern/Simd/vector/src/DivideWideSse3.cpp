#include "ConstDivideKernel.h"
#include "DivideKernel.h"
#include "DivideWideKernel.h"
#include "EntryDeclarations.h"
#include "OpsSse3.h"
#include "ScaledDivideKernel.h"

// The SSE3 build's double, complex, scaled integer and by-constant divisions: the kernel templates
// over this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "DivideWideMembers.inc"
