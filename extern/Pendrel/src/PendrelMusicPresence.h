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

    Height alone does not tell noise from music: the network hears beats in the swells
    of pink and brown noise and of some white noise, up to about 0.24, once every
    second or so, but at no steady spacing. Music's beats come regularly, or, where
    they do not (an organ piece drifting in tempo), the network hears them far more
    clearly than any noise.

    The rule: leaving out the frames at either end, the beat plus downbeat activation
    must reach musicBeatActivation in at least one frame per musicSecondsPerFrame
    seconds (and in at least one frame however short the signal); and it must either
    reach musicClearBeatActivation as often, or be regular: pendrelBeatRegularity at
    least musicBeatRegularity. A signal too short to measure its regularity
    (regularityFewestFrames) is judged by the first condition alone.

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

/** The beat plus downbeat activation that marks a frame as clearly heard beat, which
    no noise reaches once every two seconds. Measured as for musicBeatActivation:
    stationary white, pink and brown noise peaking at -6 to -50 dBFS, 20 s and 60 s,
    six draws each (360 files), at most 0.24 (pink noise at -15 dBFS). Music below
    it is judged by its regularity: most metronome tracks (from 0.13), 12 of 102
    plain synthesised songs (from 0.35) and 21 of the 172 real validation songs,
    the drum takes among them (from 0.10); every generated song and every song of
    the tempo sweep reaches it. */
constexpr float musicClearBeatActivation = 0.4f;

/** The regularity that marks the activations as those of music. Measured: the 360
    noise files at most 0.39; below musicClearBeatActivation, real validation songs
    at least 0.53 (drum takes), plain synthesised songs 0.61, metronome tracks of 60
    to 200 BPM 0.80. (The least regular music is heard clearly: generated
    validation songs from 0.67, songs of the tempo sweep from 0.45.) */
constexpr float musicBeatRegularity = 0.46f;

/** One frame of heard beat per this many seconds of signal: half the rate of the
    slowest tempo (60 BPM) with one frame per beat, so that music at 120 BPM whose
    beats each light two frames still counts when it fills an eighth of a file. */
constexpr std::uint64_t musicSecondsPerFrame = 2;

/** True when the activations (frames x 3: beat, downbeat, no beat; 10 ms frames)
    hold music by the rule above. */
bool pendrelHearsMusic(VectorView<const float> activations);

/*  The regularity of the beat activation.

    The beat plus downbeat activation where it rises above its mean over
    regularityBandFrames around each frame (its peaks, not the slow swells of
    noise), each peak spread over regularitySpreadFrames (beats played by hand are
    not all the same number of frames apart), is cut into windows of
    regularityWindowFrames every regularityHopFrames. In each window the
    autocorrelation (normalised by its value at lag 0, after removing the window's
    mean) is taken from a beat at 240 BPM to a bar of four at 60 BPM
    (regularityShortestLag to regularityLongestLag frames; a drum pattern repeats
    with the bar), less the lowest autocorrelation at a shorter lag where that is
    above 0 (a swell left over falls slowly through these lags and never comes
    back). The regularity is the highest value over lags and windows: near 1 for
    peaks at one exact spacing, near 0 for peaks at random. Music that holds a
    steady beat for ten seconds anywhere reaches it.
*/

/** Frames of the window over which each frame's mean is removed (0.15 s, well
    under the shortest beat interval). */
constexpr std::uint64_t regularityBandFrames = 15;

/** Frames over which each peak is spread (a triangle, 70 ms): with peaks one frame
    wide, 3 of the 16 drum takes among the real validation songs scored 0.34 to
    0.43, within reach of noise; spread over 7 frames they score at least 0.53,
    while noise rose from 0.33 to 0.39. */
constexpr std::uint64_t regularitySpreadFrames = 7;

/** Frames of one window (10 s) and between windows (1 s). The longer the window,
    the less a chance regularity of noise shows: over the 360 files of noise the
    highest regularity was 0.43 in windows of 6 s and 0.33 in windows of 10 s (with
    peaks one frame wide). */
constexpr std::uint64_t regularityWindowFrames = 1000;
constexpr std::uint64_t regularityHopFrames = 100;

/** The lags looked at, in frames: a beat at 240 BPM to a bar of four at 60 BPM. */
constexpr std::uint64_t regularityShortestLag = 25;
constexpr std::uint64_t regularityLongestLag = 400;

/** Fewest frames whose regularity can be measured: two beats at the slowest tempo
    the tracker takes (50 BPM). */
constexpr std::uint64_t regularityFewestFrames = 240;

/** The regularity of the activations (frames x 3) without the frames at either end
    (musicEdgeFrames); a signal shorter than a window is one window, and one shorter
    than regularityFewestFrames has none (-1). */
float pendrelBeatRegularity(VectorView<const float> activations);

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
