#include "ConstDivideKernel.h"
#include "DivideKernel.h"
#include "DivideWideExports.h"
#include "DivideWideKernel.h"
#include "OpsSse3.h"
#include "ScaledDivideKernel.h"

// The SSE3 build's double, complex, scaled integer and by-constant divisions: the kernel templates
// over this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

#define ORV_DIVIDE(name, params, call) ORV_DIVIDE_DEFINE(Sse3, name, params, call)
#define ORV_DIVIDE_VOID(name, params, call) ORV_DIVIDE_VOID_DEFINE(Sse3, name, params, call)
#include "DivideWideMembers.inc"
