#pragma once

#include <Kestomar/KestomarResultEntry.h>
#include <Pendrel/PendrelBeat.h>

#include <functional>
#include <vector>

/* Where the transport buttons move the play position, as plain functions of
   the position and the analysis lists, so the rules can be checked without an
   audio device.

   @code
   const auto choice = chooseNextPartnerJump (now, jumpTimes, jumpTargets, beatTimes);
   if (choice.kind == JumpChoice::Kind::jump)
       engine.scheduleJump (choice.fromSeconds, choice.toSeconds);
   @endcode
*/

/** What "Jump" does at one position. */
struct JumpChoice
{
    enum class Kind
    {
        ignore, ///< no analysis with beats: nothing to jump between
        jump,   ///< schedule a jump from fromSeconds to toSeconds
        toStart ///< no jump time lies far enough ahead: back to 0 s at once
    };

    Kind kind = Kind::ignore;
    double fromSeconds = 0.0;
    float toSeconds = 0.0f;
};

/** A jump point must lie more than this far ahead, so the audio thread still
    reaches it after the request has crossed over. */
constexpr double minimumJumpLead = 0.1;

/** Pressing "cueBack" within this time after a cue start goes to the cue before it. */
constexpr double cueBackGrace = 0.4;

/** "Jump" at nowSeconds: from the first jump time more than minimumJumpLead ahead to
    the beat its target names; jump times whose target names no beat are passed over. */
JumpChoice chooseNextPartnerJump(double nowSeconds, const std::vector<float>& jumpTimes,
                                 const std::vector<int>& jumpTargets,
                                 const std::vector<float>& beatTimes);

/** A click on the waveform at clickedSeconds while playing at nowSeconds: a jump at
    the next beat more than minimumJumpLead ahead, the beat it replaces, to that
    beat's best match inside the clicked section, moved to the same place in the
    bar as chooseLandingBeat() does for the jump table. bestMatchTime(t0, t1)
    answers like KestomarIf::getBestMatchTime: the beat most like the one after
    t0, inside the section holding the beat after t1. Ignored without beats, with
    no beat ahead, or when the answer names no beat. */
JumpChoice chooseClickJump(double nowSeconds, double clickedSeconds,
                           const std::vector<orvale::PendrelBeat>& beats,
                           const std::function<float(float, float)>& bestMatchTime);

/** "cueBack" at nowSeconds: the start of the current section, or of the one before it
    within cueBackGrace of the current start; 0 s when there is none. */
double previousCueSeconds(double nowSeconds, const std::vector<KestomarResultEntry>& cues);

/** "cueFwd" at nowSeconds: the first cue after nowSeconds, or 0 s when there is none. */
double nextCueSeconds(double nowSeconds, const std::vector<KestomarResultEntry>& cues);
