#pragma once

#include <Pendrel/PendrelBeat.h>

#include <functional>
#include <vector>

/* The table behind the "Jump" button: at which beats a jump may start and
   which beat it lands on, and the choice of a landing beat that both the
   table and a click on the waveform make.

   Every second beat is a jump time, starting at beat 0 or 1 as the parity of
   the analyser's beat phase says (a phase of -1, which the analyser reports
   after a plain beat analysis, starts at beat 1). A jump at beat k replaces
   beat k itself: the beat heard at that moment comes from the target, so the
   target starts from the analyser's similar beat of beat k (asked for with a
   time just before beat k, since the analyser answers for the first beat
   after the time it is given).

   Where the tracker gives each beat its place in the bar, the jump keeps it.
   The analyser compares beats one by one and may pick a beat at another place
   in the bar (a kick on the third beat sounds much like the one on the
   first). A similar beat at the right place is taken as it is. Otherwise the
   beats around beat k, one bar either side, vote: each one's similar beat,
   moved back by its distance from k, names where beat k would land if the
   passage went on as it matched. Among these and the similar beat's two
   neighbours, the one at k's place with the most votes wins (on a tie the
   nearest to the similar beat, then the earlier): a jump lands where the
   passage around k goes on matching, or one beat beside the similar beat.
   When no candidate keeps the place (the tracker put the beats in bars of
   different lengths), the similar beat stays. Without places in the bar the
   similar beat is taken as it is.

   Any answer that does not name a beat leaves the jump out.

   @code
   JumpTable table = buildJumpTable (beats, engine->getBeatPhase(),
                                     [&] (float t) { return engine->getSimilarBeatAt (t); });
   @endcode
*/
struct JumpTable
{
    std::vector<float> times; ///< the beat times at which a jump may start, in order
    std::vector<int> targets; ///< for each time, the index into the beat list to land on
};

/** Builds the table for the beats; similarBeatAt(t) answers like KestomarIf::getSimilarBeatAt. */
JumpTable buildJumpTable(const std::vector<orvale::PendrelBeat>& beats, int beatPhase,
                         const std::function<float(float)>& similarBeatAt);

/** A time at which the analyser's beat queries, which answer for the first beat
    after the time they are given, answer for `beat` itself. */
float timeToAskFor(const std::vector<orvale::PendrelBeat>& beats, int beat);

/** The index of the beat whose time is exactly `seconds`; -1 when there is none. */
int beatAtTime(const std::vector<orvale::PendrelBeat>& beats, float seconds);

/** True when both beats have a place in the bar and it is the same one, in bars
    of the same length. */
bool keepsPlaceInBar(const std::vector<orvale::PendrelBeat>& beats, int a, int b);

/** The beat a jump at beat `from` lands on, as described above. matchOf(j) is the
    analyser's match for beat j (-1 or an index outside the beats for none);
    mayLand(c) says whether beat c is a landing the caller allows besides the
    match itself. -1 when beat `from` has no match. */
int chooseLandingBeat(const std::vector<orvale::PendrelBeat>& beats, int from,
                      const std::function<int(int)>& matchOf,
                      const std::function<bool(int)>& mayLand);
