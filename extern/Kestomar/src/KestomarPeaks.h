#pragma once

#include "FeatureMatrix.h"

namespace orvkestomar
{

/** From a novelty curve (one value per beat) to the beats at which sections
    may begin.

    pickPeaks keeps the local maxima of the squared novelty that stand out
    against twice their local mean, scaled so that the strongest is 1;
    selectStrongestPeaks keeps the strongest of them, a guard distance apart;
    collectBoundaryCandidates turns every kept peak into a cue entry at the
    nearest downbeat, after an entry at the first beat.

    @code
    pickPeaks (peaks, novelty, 32);
    selectStrongestPeaks (selected, peaks);
    const int numEntries = collectBoundaryCandidates (entries, candidates, selected,
                                                      downbeats, numDownbeats,
                                                      beatTimes, numBeats);
    @endcode

    Every curve is a one-column FeatureMatrix; the outputs are appended to, so
    the caller sets them up (init) first.
*/

/** Appends to out the first n - 1 values of the normalised peak curve of the
    n novelty values, with their times: the squared positive novelty's excess
    over twice its moving average (span values wide) at strict local maxima,
    0 elsewhere, divided by the largest excess. NaN novelty counts as 0. */
void pickPeaks(FeatureMatrix& out, const FeatureMatrix& novelty, int span);

/** out[i] = mean of in[i - r .. i + r], r = min(h, i, n - 1 - i), the window
    w = min(span, n) made odd (w - 1 + w mod 2) and h = (w - 1) / 2: a centred
    moving average whose window shrinks at the ends. span must be at least 1
    (std::invalid_argument otherwise). out and in must not overlap. */
void movingAverageSmooth(float* out, const float* in, int n, int span);

/** Filters length values of in into out with the difference equation of
    coefficients b[0 .. order] and a[0 .. order] (a[0] taken as 1), in
    transposed direct form II; state holds order values and carries over
    between calls. */
void iirFilter(const float* in, int length, const float* b, const float* a, int order, float* state,
               float* out);

/** Appends to out the first n - 1 values of a curve that is zero except at
    the at most count strongest positive peaks of the n peak values, each
    chosen after clearing guard positions on each side of the peaks chosen
    before (the first index on a tie). */
void selectStrongestPeaks(FeatureMatrix& out, const FeatureMatrix& peaks, int count = 50,
                          int guard = 5);

/** Writes value[r] at position[r] of the n zeros of out, records in order. */
void scatterPeaks(float* out, int n, const float* values, const int* positions, int numRecords);

/** Appends the cue entries (score, time) and their section starts (beat
    position, time): entry 0 at beat 0 with score minScore, then one entry per
    selected value above minScore at index j, at the downbeat nearest to
    j + 0.5 (the earlier on a tie). With no downbeat the entries stay at beat
    j, where the change begins. downbeats holds beat indices as floats; they
    and every position must lie within the numBeats beats of beatTimes
    (std::invalid_argument otherwise). Returns the number of entries. */
int collectBoundaryCandidates(FeatureMatrix& entries, BoundaryCandidates& candidates,
                              const FeatureMatrix& selected, const float* downbeats,
                              int numDownbeats, const float* beatTimes, int numBeats,
                              float minScore = 0.001f);

} // namespace orvkestomar
