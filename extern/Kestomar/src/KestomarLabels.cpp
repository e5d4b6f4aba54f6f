#include "KestomarLabels.h"

#include <vector>

namespace orvkestomar
{

namespace
{
/** Where every search for a most similar beat starts, below any similarity. */
constexpr float searchStart = -1e24f;

/** The similarity of two different beats in either order. */
float pairSimilarity(const CTBuffer<float>& similarity, int a, int b) noexcept
{
    return a < b ? similarityOf(similarity, a, b) : similarityOf(similarity, b, a);
}

/** The section a similar beat counts for: the last one that starts strictly
    before it, so a beat that opens section j counts for section j - 1. */
int sectionBefore(int beat, const int* starts, int numStarts) noexcept
{
    int section = 0;
    for (int j = 0; j < numStarts && starts[j] < beat; ++j)
        section = j;
    return section;
}
} // namespace

void findSection(int beat, const int* starts, int numStarts, int numBeats, int& sectionStart,
                 int& sectionEnd) noexcept
{
    if (numStarts <= 0)
    {
        sectionStart = 0;
        sectionEnd = numBeats;
    }
    else if (beat < starts[0])
    {
        sectionStart = 0;
        sectionEnd = starts[0];
    }
    else if (beat >= starts[numStarts - 1])
    {
        sectionStart = starts[numStarts - 1];
        sectionEnd = numBeats;
    }
    else
    {
        int j = 0;
        while (j + 1 < numStarts && starts[j + 1] <= beat)
            ++j;
        sectionStart = starts[j];
        sectionEnd = starts[j + 1];
    }
}

int findMostSimilarBeat(int beat, int sectionStart, int sectionEnd,
                        const CTBuffer<float>& similarity, int numBeats) noexcept
{
    // The beats before the section, then the beats after it, each in
    // increasing order; the first of equal values wins.
    float best = searchStart;
    int bestBeat = 0;
    auto consider = [&](int j)
    {
        if (j == beat)
            return;
        const float value = pairSimilarity(similarity, beat, j);
        if (value > best)
        {
            best = value;
            bestBeat = j;
        }
    };
    const int before = sectionStart < numBeats ? sectionStart : numBeats;
    for (int j = 0; j < before; ++j)
        consider(j);
    for (int j = sectionEnd > 0 ? sectionEnd : 0; j < numBeats; ++j)
        consider(j);
    return bestBeat;
}

int findRoot(int* work, int section) noexcept
{
    if (work[section] == -1)
    {
        work[section] = section;
        return section;
    }
    const int next = work[section];
    work[section] = -1;
    const int root = findRoot(work, next);
    work[section] = root;
    return root;
}

int labelSections(int* similarBeats, int* labels, const int* starts, int numStarts,
                  const CTBuffer<float>& similarity, int numBeats, bool firstPass)
{
    // The section that each beat's most similar beat counts for.
    std::vector<int> similarSection(static_cast<size_t>(numBeats > 0 ? numBeats : 0));
    for (int i = 0; i < numBeats; ++i)
    {
        int c = 0;
        int e = 0;
        findSection(i, starts, numStarts, numBeats, c, e);
        const int d = findMostSimilarBeat(i, c, e, similarity, numBeats);
        similarBeats[i] = d;
        similarSection[static_cast<size_t>(i)] = sectionBefore(d, starts, numStarts);
    }
    if (!firstPass || numStarts <= 0)
        return 0;

    // Each section follows the majority of its beats (the first section on a
    // tie; an empty section follows section 0). Beats before the first start
    // belong to no section here.
    std::vector<int> work(static_cast<size_t>(numStarts));
    std::vector<int> counts(static_cast<size_t>(numStarts));
    for (int k = 0; k < numStarts; ++k)
    {
        const int first = starts[k];
        const int end = k + 1 < numStarts ? starts[k + 1] : numBeats;
        counts.assign(counts.size(), 0);
        for (int i = first; i < end && i < numBeats; ++i)
            ++counts[static_cast<size_t>(similarSection[static_cast<size_t>(i)])];
        int target = 0;
        for (int s = 1; s < numStarts; ++s)
            if (counts[static_cast<size_t>(s)] > counts[static_cast<size_t>(target)])
                target = s;
        work[static_cast<size_t>(k)] = target;
    }

    // Follow the targets to their roots; afterwards every section points at
    // its root and a root at itself.
    for (int i = 0; i < numStarts; ++i)
    {
        const int target = work[static_cast<size_t>(i)];
        if (target == -1)
        {
            work[static_cast<size_t>(i)] = i;
            continue;
        }
        work[static_cast<size_t>(i)] = -1;
        work[static_cast<size_t>(i)] = findRoot(work.data(), target);
    }

    // Number the roots in order of first appearance.
    std::vector<int> numberOfRoot(static_cast<size_t>(numStarts), 0);
    int numLabels = 0;
    for (int i = 0; i < numStarts; ++i)
    {
        int& number = numberOfRoot[static_cast<size_t>(work[static_cast<size_t>(i)])];
        if (number == 0)
            number = ++numLabels;
        labels[i] = number;
    }
    return numLabels;
}

int findMostSimilarBeatInRange(int beat, int rangeStart, int rangeEnd,
                               const CTBuffer<float>& similarity, int numBeats) noexcept
{
    float best = searchStart;
    int bestBeat = 0;
    const int end = rangeEnd < numBeats ? rangeEnd : numBeats;
    for (int j = rangeStart > 0 ? rangeStart : 0; j < end; ++j)
    {
        if (j == beat)
            continue;
        const float value = pairSimilarity(similarity, beat, j);
        if (value > best)
        {
            best = value;
            bestBeat = j;
        }
    }
    return bestBeat;
}

int findBestMatch(int a, int b, const int* starts, int numStarts, const CTBuffer<float>& similarity,
                  int numBeats) noexcept
{
    int c = 0;
    int e = 0;
    findSection(b, starts, numStarts, numBeats, c, e);
    // The reference beat inside the clicked section: search only on the
    // clicked side of it.
    if (c < a && a < e)
    {
        if (a < b)
            c = a;
        else
            e = a;
    }
    return findMostSimilarBeatInRange(a, c, e, similarity, numBeats);
}

} // namespace orvkestomar
