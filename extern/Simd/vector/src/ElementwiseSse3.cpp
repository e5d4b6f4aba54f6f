#include "ElementwiseEntries.h"
#include "EntryDeclarations.h"
#include "OpsSse3.h"

// The SSE3 build's element-wise family (ElementwiseMembers.inc), which the SSE2
// processor level installs too.

using namespace orvale::simd;

using B = entries::Build<sse3::Ops, sse3::Ops128, sse3::Ops128, false>;

#define ORV_THIS_BUILD ORV_PICK_SSE3
#include "ElementwiseMembers.inc"
