#pragma once

#include "CTBuffer.h"

namespace orvkestomar
{

/** Section labels by repetition, and the beat matches behind the jumps.

    The section starts (beat indices, non-decreasing) divide the beats into
    sections: section k runs from starts[k] up to, not including, starts[k + 1],
    the last one to the last beat. Each beat looks for its most similar beat
    outside its own section; each section follows the majority of its beats to
    a target section; chains of targets end in a root section; the roots are
    numbered 1, 2, ... in order of first appearance. Sections that sound alike
    thereby share a label.

    The similarity is the lag-major matrix of a full-mode summary: the value
    for beats a <= b lies at row b - a, column a (see similarityOf).

    @code
    const int numLabels = labelSections (similarBeats, labels, starts, numStarts,
                                         similarity, numBeats, true);
    @endcode
*/

/** The similarity of beats a and b (a <= b) in a lag-major matrix. */
inline float similarityOf(const CTBuffer<float>& similarity, int a, int b) noexcept
{
    return similarity.getRow(b - a)[a];
}

/** The section [sectionStart, sectionEnd) that holds beat: before starts[0] it
    is [0, starts[0]), from the last start on [starts[numStarts - 1],
    numBeats), otherwise the section of the last start at or before the beat. */
void findSection(int beat, const int* starts, int numStarts, int numBeats, int& sectionStart,
                 int& sectionEnd) noexcept;

/** The beat outside [sectionStart, sectionEnd) most similar to beat, the first
    on a tie; 0 when every beat lies inside. */
int findMostSimilarBeat(int beat, int sectionStart, int sectionEnd,
                        const CTBuffer<float>& similarity, int numBeats) noexcept;

/** The root of section in the work row of targets, resolving the path on the
    way: every section met points at the root afterwards. A section met a
    second time (marked -1 while on the path) is the root. */
int findRoot(int* work, int section) noexcept;

/** Fills similarBeats (numBeats values) with each beat's most similar beat in
    another section. In the first pass also labels the numStarts sections
    (labels, numStarts values) and returns the number of distinct labels;
    otherwise leaves labels alone and returns 0. The similarity matrix must
    cover numBeats beats. */
int labelSections(int* similarBeats, int* labels, const int* starts, int numStarts,
                  const CTBuffer<float>& similarity, int numBeats, bool firstPass);

/** The beat in [rangeStart, rangeEnd) other than beat most similar to beat,
    the first on a tie; indices from numBeats on are skipped; 0 when there is
    no candidate. */
int findMostSimilarBeatInRange(int beat, int rangeStart, int rangeEnd,
                               const CTBuffer<float>& similarity, int numBeats) noexcept;

/** The best match for reference beat a inside the section that holds beat b:
    when a lies strictly inside that section, only the part on b's side of a
    is searched. */
int findBestMatch(int a, int b, const int* starts, int numStarts, const CTBuffer<float>& similarity,
                  int numBeats) noexcept;

} // namespace orvkestomar
