#include "EntryDeclarations.h"
#include "OpsSse41.h"
#include "SearchKernel.h"
#include "SearchWideKernel.h"

// The SSE4.1 build's double and 16-bit searches: the SSE3 build's code
// compiled for this build, with the block and index kernels under this
// build's names.

using namespace orvale::simd;
using namespace orvale::simd::sse41;

#define ORV_THIS_BUILD ORV_PICK_SSE41
#include "SearchWideMembers.inc"
