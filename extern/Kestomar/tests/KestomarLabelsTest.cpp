#include "KestomarLabels.h"
#include "SectionTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using orvkestomar::CTBuffer;
using orvkestomar::findMostSimilarBeat;
using orvkestomar::findRoot;
using orvkestomar::labelSections;

namespace
{
/** A lag-major similarity matrix of n beats from similarity(a, b), a < b. */
template <typename F>
void fillSimilarity(CTBuffer<float>& sim, int n, F similarity)
{
    sim.allocate(n, n);
    for (int a = 0; a < n; ++a)
        for (int b = a; b < n; ++b)
            sim.getRow(b - a)[a] = a == b ? 1.0f : similarity(a, b);
}

/** v without the elements at the given indices. */
std::vector<int> without(std::vector<int> v, const std::vector<int>& indices)
{
    for (auto i = indices.rbegin(); i != indices.rend(); ++i)
        v.erase(v.begin() + *i);
    return v;
}
} // namespace

TEST(KestomarLabels, oneSectionHasNoCandidateAndOneLabel)
{
    const int n = 9;
    CTBuffer<float> sim;
    fillSimilarity(sim, n, [](int a, int b) { return 0.1f * static_cast<float>(a + b); });
    const int starts[] = {0};
    std::vector<int> table(n, -7);
    int label = 0;
    EXPECT_EQ(labelSections(table.data(), &label, starts, 1, sim, n, true), 1);
    EXPECT_EQ(table, std::vector<int>(n, 0));
    EXPECT_EQ(label, 1);
}

TEST(KestomarLabels, repeatedSectionsShareLabels)
{
    // A B A B, four beats each; beats of one kind match best at the same place
    // in the section.
    const int n = 16;
    CTBuffer<float> sim;
    fillSimilarity(sim, n,
                   [](int a, int b)
                   {
                       if ((a / 4) % 2 != (b / 4) % 2)
                           return 0.0f;
                       return 1.0f - 0.01f * static_cast<float>(std::abs(a % 4 - b % 4));
                   });
    const int starts[] = {0, 4, 8, 12};
    std::vector<int> table(n);
    std::vector<int> labels(4);
    EXPECT_EQ(labelSections(table.data(), labels.data(), starts, 4, sim, n, true), 2);
    EXPECT_EQ(labels, (std::vector<int>{1, 2, 1, 2}));
    // Every beat's match is the same place in the other section of its kind,
    // the first of them on a tie.
    EXPECT_EQ(table, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}));

    // The second pass fills the table only.
    std::vector<int> untouched(4, -1);
    EXPECT_EQ(labelSections(table.data(), untouched.data(), starts, 4, sim, n, false), 0);
    EXPECT_EQ(untouched, std::vector<int>(4, -1));
}

TEST(KestomarLabels, beatThatOpensASectionCountsForThePreviousOne)
{
    // Sections [0, 3), [3, 6), [6, 9). The beats of section 0 all match beat
    // 6, which opens section 2 but counts for section 1; section 1 matches
    // the first section; section 2 matches beat 1.
    const int n = 9;
    CTBuffer<float> sim;
    fillSimilarity(sim, n,
                   [](int a, int b)
                   {
                       if (a < 3 && b == 6)
                           return 0.9f;
                       if (a < 3 && b >= 3 && b < 6)
                           return 0.5f;
                       if (a == 1 && b >= 6)
                           return 0.8f;
                       return 0.0f;
                   });
    const int starts[] = {0, 3, 6};
    std::vector<int> table(n);
    std::vector<int> labels(3);
    const int numLabels = labelSections(table.data(), labels.data(), starts, 3, sim, n, true);
    EXPECT_EQ(table[0], 6);
    EXPECT_EQ(table[3], 0);
    EXPECT_EQ(table[7], 1);
    // Targets 0 -> 1, 1 -> 0, 2 -> 0: one root for all.
    EXPECT_EQ(numLabels, 1);
    EXPECT_EQ(labels, (std::vector<int>{1, 1, 1}));
}

TEST(KestomarLabels, mostSimilarBeatSkipsItsOwnSectionAndTakesTheFirstOfEqualValues)
{
    const int n = 8;
    CTBuffer<float> sim;
    fillSimilarity(sim, n, [](int a, int b) { return (a == 3 || b == 3) ? 0.7f : 0.2f; });
    // Beat 3 lies in [2, 5): its best candidates are all 0.7, the first is 0.
    EXPECT_EQ(findMostSimilarBeat(3, 2, 5, sim, n), 0);
    // Beat 4 in [2, 5): beat 3 (0.7) is in its own section; 0.2 everywhere
    // else, so beat 0.
    EXPECT_EQ(findMostSimilarBeat(4, 2, 5, sim, n), 0);
    // The last beat is a candidate for every beat outside the last section.
    CTBuffer<float> last;
    fillSimilarity(last, n, [](int, int b) { return b == 7 ? 0.9f : 0.1f; });
    EXPECT_EQ(findMostSimilarBeat(1, 0, 4, last, n), 7);
    // No candidate at all: beat 0.
    EXPECT_EQ(findMostSimilarBeat(5, 0, n, sim, n), 0);
}

TEST(KestomarLabels, cycleOfTargetsSharesOneRoot)
{
    // Targets: 0 -> 3, 1 -> 1, 2 -> 2, 3 -> 0. Section 0 is being resolved.
    std::vector<int> work = {-1, 1, 2, 0};
    EXPECT_EQ(findRoot(work.data(), 3), 0);
    EXPECT_EQ(work[3], 0);
    EXPECT_EQ(work[0], 0);
    // Later, section 3 is resolved from its root pointer.
    work[3] = -1;
    EXPECT_EQ(findRoot(work.data(), 0), 0);
}

TEST(KestomarPruning, followsTheMergeDistanceAndScoreRules)
{
    // Twelve entries 20 beats apart, labels 1 2 3 1 2 3 ..., scores 1 but for
    // the weak ones.
    std::vector<int> labels12;
    std::vector<int> positions12;
    for (int i = 0; i < 12; ++i)
    {
        labels12.push_back(i % 3 + 1);
        positions12.push_back(20 * i);
    }
    std::vector<float> oneWeak(12, 1.0f);
    oneWeak[5] = 0.1f;
    std::vector<float> twoWeak = oneWeak;
    twoWeak[8] = 0.2f;
    std::vector<int> closeAt3 = positions12;
    closeAt3[3] = closeAt3[2] + 16; // within 4 bars of 4 beats of entry 2
    const std::vector<float> even4(4, 1.0f);
    const std::vector<float> even6(6, 1.0f);
    const std::vector<float> even12(12, 1.0f);
    std::vector<int> alternating12;
    for (int i = 0; i < 12; ++i)
        alternating12.push_back(i % 2 + 1);
    // As a 30-minute song reaches pruning from the tracker's beats: the first entry at
    // the lowest score, 50 peaks of uneven score after it, one label for all (every
    // section's similar beats lead to one root), no bar length.
    const std::vector<int> labels51(51, 1);
    std::vector<int> positions51;
    std::vector<float> scores51;
    for (int i = 0; i < 51; ++i)
    {
        positions51.push_back(64 * i);
        scores51.push_back(i == 0 ? 0.001f : 0.1f + 0.05f * static_cast<float>(i % 7));
    }

    const struct
    {
        const char* what;
        std::vector<int> labels;
        std::vector<int> positions;
        std::vector<float> scores;
        int numLabels, limit, barLength;
        std::vector<int> expectedLabels;
        std::vector<int> expectedPositions;
    } cases[] = {
        // clang-format off
        {"two labels are not merged", {1, 2, 1, 2}, {0, 16, 32, 48}, even4, 2, 10, 4,
         {1, 2, 1, 2}, {0, 16, 32, 48}},
        {"equal neighbours merge", {1, 2, 2, 3}, {0, 16, 32, 48}, even4, 3, 10, 4,
         {1, 2, 3}, {0, 16, 48}},
        {"equal neighbours at the end", {1, 2, 3, 3}, {0, 16, 32, 48}, even4, 3, 10, 4,
         {1, 2, 3}, {0, 16, 32}},
        {"no bar length: only repeated positions go", {1, 2, 1, 2, 1, 2}, {0, 8, 8, 16, 16, 24},
         even6, 2, 1, 0, {1, 2, 2, 2}, {0, 8, 16, 24}},
        {"one weak score: one above the limit", labels12, positions12, oneWeak, 3, 10, 4,
         without(labels12, {5}), without(positions12, {5})},
        {"two weak scores reach the limit", labels12, positions12, twoWeak, 3, 10, 4,
         without(labels12, {5, 8}), without(positions12, {5, 8})},
        {"the score rule runs once after the distance rule", labels12, closeAt3, oneWeak, 3, 11, 4,
         without(labels12, {3, 5}), without(closeAt3, {3, 5})},
        {"at the limit nothing is thinned", labels12, closeAt3, oneWeak, 3, 12, 4,
         labels12, closeAt3},
        // The limit is not a cap: with nothing close and nothing weak, every entry stays.
        {"two labels: no score threshold, twelve stay over a limit of 10", alternating12,
         positions12, even12, 2, 10, 4, alternating12, positions12},
        {"one label: neither merged nor thinned, 51 stay over a limit of 10", labels51,
         positions51, scores51, 1, 10, 0, labels51, positions51},
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SectionTestEngine engine;
        engine.setEntries(c.labels, c.positions, c.scores, c.numLabels, c.limit, c.barLength);
        engine.pruneEntries();
        EXPECT_EQ(engine.labels(), c.expectedLabels) << c.what;
        EXPECT_EQ(engine.positions(), c.expectedPositions) << c.what;
        EXPECT_EQ(engine.numEntries(), static_cast<int>(c.expectedLabels.size())) << c.what;
    }
}
