#pragma once

#include <functional>
#include <vector>

/* The table behind the "Jump" button: at which beats a jump may start and
   which beat it lands on.

   Every second beat is a jump time, starting at beat 0 or 1 as the parity of
   the analyser's beat phase says (a phase of -1, which the analyser reports
   after a plain beat analysis, starts at beat 1). The target of a jump at time
   t is the analyser's similar beat for t, which names the most similar beat of
   the beat *after* t, so playback jumps one beat early onto the partner.

   The last beat has no beat after it; the analyser would then answer for beat
   0, pairing the end of the song with the partner of its first beat. Such a
   jump time is left out, as is any target that does not name a beat.

   @code
   JumpTable table = buildJumpTable (beatTimes, engine->getBeatPhase(),
                                     [&] (float t) { return engine->getSimilarBeatAt (t); });
   @endcode
*/
struct JumpTable
{
    std::vector<float> times; ///< the beat times at which a jump may start, in order
    std::vector<int> targets; ///< for each time, the index into the beat list to land on
};

/** Builds the table for the beats; similarBeatAt(t) answers like KestomarIf::getSimilarBeatAt. */
JumpTable buildJumpTable(const std::vector<float>& beatTimes, int beatPhase,
                         const std::function<float(float)>& similarBeatAt);
