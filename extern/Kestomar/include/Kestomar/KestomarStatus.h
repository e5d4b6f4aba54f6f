#pragma once

/** The status every section-analyser operation and factory function returns.

    A plain int, so that it crosses the library boundary like the tracker's
    status; the names below are the only values the library produces.
*/
typedef int KestomarStatus;

namespace KestomarStatusCode
{
constexpr KestomarStatus ok = 0;
/** An allocation failed while an engine was created or initialised. */
constexpr KestomarStatus outOfMemory = 1;
/** A null pointer, a sample rate or channel count out of range, or a block of
    no samples. */
constexpr KestomarStatus invalidArgument = 2;
/** The engine was never initialised (or its FFT could not be made); for
    getResult: no analysis has completed. */
constexpr KestomarStatus notInitialised = 3;
/** An analysis was asked for before the frame features were complete. */
constexpr KestomarStatus featuresIncomplete = 4;
/** The section analysis stopped early; used inside the engine only. */
constexpr KestomarStatus tooFewBeats = 5;
/** Stored feature data with a wrong magic word or size. */
constexpr KestomarStatus invalidFeatureData = 6;
/** finishProcess on an engine that has been analysed. */
constexpr KestomarStatus alreadyAnalysed = 7;
/** The beat source reported 0 beats per bar. */
constexpr KestomarStatus zeroBeatsPerBar = 8;
/** The beat-phase summary yielded no novelty value. */
constexpr KestomarStatus emptyBeatSummary = 9;
/** process or finishProcess after finishProcess: the input has ended and its
    queue is released; the engine can still be analysed. */
constexpr KestomarStatus inputFinished = 10;
} // namespace KestomarStatusCode
