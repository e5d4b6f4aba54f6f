#include "EntryDeclarations.h"
#include "OpsSse41.h"
#include "SqrtIntegerKernel.h"
#include "SqrtWideKernel.h"

// The SSE4.1 build's double, complex and integer square roots: the SSE3 build's code compiled for
// this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "SqrtWideMembers.inc"
