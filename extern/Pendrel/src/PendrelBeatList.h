#pragma once

#include "Pendrel/PendrelBeat.h"

#include <cstddef>

#include <vector>

namespace orvale
{

/** Turns the decoder's beat and downbeat times into numbered beat records.

    Both time lists are ascending and every downbeat time is also a beat time.
    Beats are counted from each downbeat; the beats before the first downbeat
    (pickups) are numbered so that they lead into it, and the last bar, which
    the end of the audio may cut short, takes the length of the bar before it.

    Beats farther apart than barRestartGapSeconds were decoded in separate parts
    around a stretch without music: the bar counting starts again after such a
    gap, and each part is numbered on its own as if it were the whole list. A bar
    running on across the gap would count the pickups of the next part into the
    last bar of the one before (a bar of seven, or of nine).

    Numbering guarantees that the section analyser relies on:
    - beatInBar is 1 only where the decoder placed a downbeat;
    - where a bar length is known (there is at least one downbeat) no beatInBar
      is below 1: pickups that do not fit before the first bar are given a
      pickup bar long enough to hold them instead of counting into 0 or below.

    @code
    std::vector<PendrelBeat> beats;
    buildBeatList(beatTimes, downbeatTimes, beats);
    @endcode
*/

/** The longest gap between beats of one decoded beat path is a beat at the slowest
    tempo the tracker takes (50 BPM, 1.2 s); a stretch without music that the
    decoding leaves out is more than 3.8 s long. A gap longer than this lies between
    two parts. */
constexpr float barRestartGapSeconds = 2.0f;

/** Replaces the content of beats with one numbered record per beat time. */
void buildBeatList(const std::vector<float>& beatTimes, const std::vector<float>& downbeatTimes,
                   std::vector<PendrelBeat>& beats);

/** Sets beatsInBar of every record and numbers the pickups and the last bar.
    Expects beatInBar counted from 1 at each downbeat and 0 before the first. */
void numberBeatsInBars(std::vector<PendrelBeat>& beats);

/** The same for the n records from beats on. */
void numberBeatsInBars(PendrelBeat* beats, std::size_t n);

} // namespace orvale
