#pragma once

/** Picks one build's exported name from a list row that spells out all three,
    (nameSse3, nameSse41, nameAvx), so a search for any exported name finds its
    row. A build's translation unit defines ORV_THIS_BUILD as its picker before
    it includes a members list. */
#define ORV_PICK_SSE3(sse3, sse41, avx) sse3
#define ORV_PICK_SSE41(sse3, sse41, avx) sse41
#define ORV_PICK_AVX(sse3, sse41, avx) avx

/** Defines this build's entry of one list row: its name picked by
    ORV_THIS_BUILD, the parameters, and the parenthesised call it returns. */
#define ORV_DEFINE_ENTRY(type, names, params, call)                                                \
    type ORV_THIS_BUILD names params                                                               \
    {                                                                                              \
        return static_cast<type> call;                                                             \
    }
