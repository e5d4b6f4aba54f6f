#pragma once

#include "Algorithms/VectorView.h"

#include <cstdint>
#include <vector>

namespace orvale
{

/** Whether the network heard music at all, decided from its activations before any
    decoding.

    The decoder always finds a beat path: over silence, a constant signal or noise it
    lays beats at its slowest tempo, one a second, with bar positions. The network
    itself knows better. Over music a frame near every beat gets a clear beat or
    downbeat activation; over silence, DC, tones and white noise the two stay low
    everywhere but where the signal starts or stops abruptly.

    The rule: leaving out the frames at either end, the beat plus downbeat activation
    must reach musicBeatActivation in at least one frame per musicSecondsPerFrame
    seconds (and in at least one frame however short the signal). One pass, no
    allocation.

    @code
    if (pendrelHearsMusic (core.getNetworkOutput()))
        core.decode (result);
    @endcode
*/

/** Frames left out at each end of the signal (0.1 s). An abrupt start or end, as
    where a constant signal meets the silence before it or the flush's zeros after
    it, makes the network see an onset within five frames of the edge: up to 0.41
    for DC and 0.51 for a sine at full scale. */
constexpr std::uint64_t musicEdgeFrames = 10;

/** The beat plus downbeat activation that marks a frame as heard beat. Measured
    with the tracker's network as the activation reached by one frame in every two
    seconds: on 25 s signals silence 0.012, DC (0.1 to 1.0) at most 0.019, a sine
    tone 0.028, white noise peaking at 0 to -60 dBFS at most 0.080 (at -25 dBFS;
    0.014 at full scale); on 20 s of stereo white noise in four draws each at -20 to
    -30 dBFS 0.055 to 0.083 (0.051 to 0.079 with the network before the plain-song
    training). Music: at normal level 172 real songs at least 0.10 (drum takes
    alone; the median 0.54), 120 generated songs at least 0.44; 20 of the real songs at
    -40 dBFS at least 0.056 (the median 0.21). Not told apart: white noise near
    -20 to -25 dBFS in some draws (single frames above 0.075 every two seconds, so
    beats are found in it), pink noise between -10 and -30 dBFS and brown noise
    near -10 dBFS (0.08 to 0.16, measured with the network before), where the
    network hears beats in the swells, white noise at -20 dBFS shorter than about
    3 s, and music below about -40 dBFS, where the network stops hearing the beats
    of the quieter songs. */
constexpr float musicBeatActivation = 0.075f;

/** One frame of heard beat per this many seconds of signal: half the rate of the
    slowest tempo (60 BPM) with one frame per beat, so that music at 120 BPM whose
    beats each light two frames still counts when it fills an eighth of a file. */
constexpr std::uint64_t musicSecondsPerFrame = 2;

/** True when the activations (frames x 3: beat, downbeat, no beat; 10 ms frames)
    hold music by the rule above. */
bool pendrelHearsMusic(VectorView<const float> activations) noexcept;

/*  Stretches without music inside a file.

    A file that holds music somewhere still gets the decoder's beat a second
    wherever it holds none: in silence before, after or between the music. The
    same activations tell these stretches apart: a run of frames in which not one
    reaches musicBeatActivation. The rule is kept loose enough for music with quiet
    passages: only a run longer than quietStretchFrames counts, which at the
    slowest tempo (60 BPM) is a whole bar of four without a single heard beat; a
    shorter pause keeps the beats the decoder lays across it. The frames at the
    signal's edges are never heard (see musicEdgeFrames), so a stretch may reach
    either end.

    @code
    for (const PendrelFrameRange& quiet : findQuietStretches (activations))
        ...; // no beat in frames [quiet.first, quiet.end)
    @endcode
*/

/** Frames in a row without a heard beat beyond which they hold no music (4 s). */
constexpr std::uint64_t quietStretchFrames = 400;

/** Frames next to a heard frame that a stretch leaves out (0.1 s): the decoder's
    beat may lie a few frames from the peak of the activation that marks it. */
constexpr std::uint64_t quietStretchMarginFrames = 10;

/** Frames [first, end) of the activations. */
struct PendrelFrameRange
{
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

/** The stretches without music in the activations (frames x 3, 10 ms frames), in
    order: each run of more than quietStretchFrames frames without a heard one,
    less quietStretchMarginFrames next to the heard frames around it. */
std::vector<PendrelFrameRange> findQuietStretches(VectorView<const float> activations);

} // namespace orvale
