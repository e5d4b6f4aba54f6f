#include "EntryDeclarations.h"
#include "OpsSse3.h"
#include "SqrtIntegerKernel.h"
#include "SqrtWideKernel.h"

// The SSE3 build's double, complex and integer square roots: the kernel templates over this build's
// SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "SqrtWideMembers.inc"
