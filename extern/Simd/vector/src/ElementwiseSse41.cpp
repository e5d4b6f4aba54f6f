#include "ElementwiseEntries.h"
#include "EntryDeclarations.h"
#include "OpsSse41.h"

// The SSE4.1 build's element-wise family (ElementwiseMembers.inc) apart from
// the arithmetic compiled for the baseline (ArithmeticSse41Baseline.cpp). The
// zero fill and the magnitude are the SSE3 build's 128-bit code compiled for
// this build; the replace kernels are that code with a blend for the select,
// shared with the AVX build.

using namespace orvale::simd;

using B = entries::Build<sse41::Ops, sse41::Ops128, sse41::Ops128Blend, false>;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#define ORV_ENTRY_BASELINE(...)
#include "ElementwiseMembers.inc"
