#include "ConstDivideKernel.h"
#include "DivideKernel.h"
#include "DivideWideExports.h"
#include "DivideWideKernel.h"
#include "OpsSse41.h"
#include "ScaledDivideKernel.h"

// The SSE4.1 build's double, complex, scaled integer and by-constant divisions: the SSE3 build's
// code compiled for this build.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_DIVIDE(name, params, call) ORV_DIVIDE_DEFINE(Sse41, name, params, call)
#define ORV_DIVIDE_VOID(name, params, call) ORV_DIVIDE_VOID_DEFINE(Sse41, name, params, call)
#include "DivideWideMembers.inc"
