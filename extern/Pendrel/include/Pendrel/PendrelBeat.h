#pragma once

#include <cstdint>

namespace orvale
{

/** One beat found by the tracker: when it falls and where it sits in its bar.

    The tracker hands these out as a plain array, and the section analyser reads
    the same layout, so the record stays exactly 12 bytes with no padding.
    beatInBar 1 marks a downbeat; only beats the decoder placed on a bar start
    carry it.
*/
struct PendrelBeat
{
    float time;         ///< seconds from the start of the input
    int32_t beatInBar;  ///< 1 = downbeat, 2 = second beat of the bar, ...
    int32_t beatsInBar; ///< length of the bar the beat belongs to (0 when unknown)
};

static_assert(sizeof(PendrelBeat) == 12, "PendrelBeat is exchanged as a 12-byte record");

} // namespace orvale
