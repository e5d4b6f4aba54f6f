#include "ConstDivideKernel.h"
#include "DivideKernel.h"
#include "DivideWideKernel.h"
#include "EntryDeclarations.h"
#include "OpsSse41.h"
#include "ScaledDivideKernel.h"

// The SSE4.1 build's double, complex, scaled integer and by-constant divisions: the SSE3 build's
// code compiled for this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "DivideWideMembers.inc"
