#include "ElementwiseEntries.h"
#include "EntryDeclarations.h"
#include "OpsSse3.h"

// The SSE4.1 build's arithmetic entries that hold to SSE2, so that the SSE3
// and SSE2 processor levels may borrow them (the ORV_ENTRY_BASELINE rows of
// ElementwiseMembers.inc).
// Compiled with -msse4.1 the compiler's own vectorisation of the scalar steps
// brought in SSE3 instructions (MOVSLDUP), so this file is compiled for the
// x86-64 baseline (its name does not end in Sse41) over the SSE2 operations;
// the disassembly test holds it to SSE2.

using namespace orvale::simd;

using B = entries::Build<sse3::Ops128, sse3::Ops128, sse3::Ops128, false>;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#define ORV_ENTRY(...)
#define ORV_KERNEL(...)
#include "ElementwiseMembers.inc"
