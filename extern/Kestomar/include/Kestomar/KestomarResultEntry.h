#pragma once

#include <cstdint>

/** One cue point of a section analysis: the time of the beat at which a
    section starts and the section's label. Sections that sound alike share a
    label; labels count from 1. */
struct KestomarResultEntry
{
    float time;    ///< seconds from the start of the input
    int32_t label; ///< 1, 2, ...; 0 only in the empty entry of an index out of range
};

static_assert(sizeof(KestomarResultEntry) == 8, "the entry is exchanged as 8 bytes");
