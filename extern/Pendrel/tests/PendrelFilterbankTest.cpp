/*
 * Checks the embedded table of triangular filter bands against the rule that defines it, and
 * checks that its reader refuses bad input. The table text is parsed once into three lists, for
 * frame sizes 1024, 2048 and 4096, and the tests share that read-only result. Its values are
 * compared with hand-worked rows, within a tolerance with a double-precision recomputation, and
 * exactly with freshly generated bands. Small JSON texts then exercise the reader on its own,
 * where the exception type tells one kind of refusal from another.
 */
#include "PendrelFilterbank.h"
#include "PendrelFilterbankRule.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace orvale;

namespace
{
constexpr std::array<int, 3> numBands = {22, 46, 92};

// Parsed on first use and kept for the whole run, so a test can run alone or in any order. If the
// reader threw, the static would stay uninitialised and the next caller would parse again.
const PendrelFilterbanks& embeddedBanks()
{
    static const PendrelFilterbanks banks =
        readPendrelFilterbanks(pendrelFilterbankJson(), numBands);
    return banks;
}

// The last bin is inclusive: a band that starts at 207 with 120 weights ends at 326. The size is
// made signed before the subtraction.
std::int64_t lastBin(const PendrelFilterBand& band)
{
    return band.firstBin + static_cast<std::int64_t>(band.weights.size()) - 1;
}

// Independent double-precision statement of the rule: triangles between the bins nearest to
// 440 * 2^(k / B) Hz, 30 Hz to 17 kHz, scaled to unit sum.
std::vector<std::vector<double>> referenceBands(int frameSize, int bandsPerOctave,
                                                std::vector<int>& firstBins)
{
    std::vector<int> centres;
    // The range of k only has to be wide enough. At 12 bands per octave 30 Hz to 17 kHz needs k =
    // -46 to 63, and fewer bands per octave need less.
    for (int k = -200; k < 200; ++k)
    {
        const double f = 440.0 * std::pow(2.0, k / static_cast<double>(bandsPerOctave));
        if (f < 30.0 || f > 17000.0)
            continue;
        const double binWidth = 44100.0 / frameSize;
        int bin = static_cast<int>(std::floor(f / binWidth + 0.5)); // no exact ties occur
        bin = std::clamp(bin, 1, frameSize / 2 - 1);
        // Low centres can share a bin: with 1024 samples a bin is 43.07 Hz wide, so at 3 bands per
        // octave 34.6, 43.7 and 55 Hz all round to bin 1. Kept repeats would make empty or
        // one-sided triangles. The centres ascend, so comparing with the last one is enough.
        if (centres.empty() || centres.back() != bin)
            centres.push_back(bin);
    }
    // The lowest centre needs a lower neighbour to be the peak of a band. A first centre of 1 gets
    // 0 before it, so with 2 as the next centre band 0 covers bin 1 alone. The highest centre only
    // ends the last band.
    centres.insert(centres.begin(), centres.front() - 1);

    std::vector<std::vector<double>> bands;
    firstBins.clear();
    for (std::size_t i = 0; i + 2 < centres.size(); ++i)
    {
        const int start = centres[i], centre = centres[i + 1], stop = centres[i + 2];
        std::vector<double> w;
        // Both outer centres have weight zero and are left out. For centres 5, 6 and 8, bin 6 gets
        // 1 and bin 7 gets 0.5; divided by their sum of 1.5 they become 2/3 and 1/3, the row of
        // band 5 in tellingRowsHold.
        for (int bin = start + 1; bin < stop; ++bin)
            w.push_back(bin < centre ? double(bin - start) / (centre - start)
                                     : 1.0 - double(bin - centre) / (stop - centre));
        double sum = 0.0;
        for (double x : w)
            sum += x;
        for (double& x : w)
            x /= sum;
        bands.push_back(w);
        firstBins.push_back(start + 1);
    }
    return bands;
}

} // namespace

TEST(PendrelFilterbank, listsHaveTheirBandAndWeightCountsAndBinRanges)
{
    struct Case
    {
        int bands;
        std::size_t weights;
        std::int64_t lowestBin;
        std::int64_t highestBin;
    };
    const Case cases[] = {{22, 563, 1, 326}, {46, 1341, 1, 733}, {92, 2926, 3, 1554}};

    for (std::size_t r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        const auto& list = embeddedBanks()[r];
        // An assertion that ends the test, because front() and back() below need a list that is
        // not empty.
        ASSERT_EQ(list.size(), static_cast<std::size_t>(cases[r].bands));
        std::size_t weights = 0;
        for (const auto& band : list)
            weights += band.weights.size();
        EXPECT_EQ(weights, cases[r].weights);

        EXPECT_EQ(list.front().firstBin, cases[r].lowestBin);
        ASSERT_EQ(list.front().weights.size(), 1u);
        EXPECT_EQ(list.front().weights[0], 1.0f);
        EXPECT_EQ(lastBin(list.back()), cases[r].highestBin);
    }
}

TEST(PendrelFilterbank, everyBandSumsToOneAndIsPositive)
{
    for (const auto& list : embeddedBanks())
        for (const auto& band : list)
        {
            double sum = 0.0;
            for (float w : band.weights)
            {
                EXPECT_GT(w, 0.0f);
                sum += w;
            }
            EXPECT_NEAR(sum, 1.0, 1e-6);
        }
}

TEST(PendrelFilterbank, tellingRowsHold)
{
    const auto& banks = embeddedBanks();
    // Compared with EXPECT_EQ, so the table must hold exactly the floats nearest to these
    // fractions, not merely close ones.
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;

    struct Row
    {
        int r, band;
        std::int64_t firstBin;
        std::vector<float> weights;
    };
    const Row rows[] = {
        {0, 0, 1, {1.0f}},
        {0, 5, 6, {twoThirds, third}},
        {0, 6, 7, {0.25f, 0.5f, 0.25f}},
        {1, 0, 1, {1.0f}},
        {2, 0, 3, {1.0f}},
        {2, 17, 20, {twoThirds, third}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << "r " << row.r << " band " << row.band);
        const auto& band =
            banks[static_cast<std::size_t>(row.r)][static_cast<std::size_t>(row.band)];
        EXPECT_EQ(band.firstBin, row.firstBin);
        ASSERT_EQ(band.weights.size(), row.weights.size());
        for (std::size_t i = 0; i < row.weights.size(); ++i)
            EXPECT_EQ(band.weights[i], row.weights[i]) << i;
    }

    struct WideRow
    {
        int r, band;
        std::int64_t firstBin, lastBin, peakBin;
    };
    // The last band of each list, too wide to write out, is pinned by its ends and its peak. For
    // the first, bins 207 to 326 peak at 259, which is index 52 of its 120 weights.
    const WideRow wideRows[] = {
        {0, 21, 207, 326, 259}, {1, 45, 584, 733, 654}, {2, 91, 1387, 1554, 1468}};
    for (const auto& row : wideRows)
    {
        SCOPED_TRACE(::testing::Message() << "r " << row.r << " band " << row.band);
        const auto& band =
            banks[static_cast<std::size_t>(row.r)][static_cast<std::size_t>(row.band)];
        EXPECT_EQ(band.firstBin, row.firstBin);
        EXPECT_EQ(lastBin(band), row.lastBin);
        const auto peak = std::max_element(band.weights.begin(), band.weights.end());
        EXPECT_EQ(band.firstBin + (peak - band.weights.begin()), row.peakBin);
    }
}

TEST(PendrelFilterbank, bandsMatchADoublePrecisionReferenceOfTheRule)
{
    const int frameSizes[] = {1024, 2048, 4096};
    const int bandsPerOctave[] = {3, 6, 12};
    for (std::size_t r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        std::vector<int> firstBins;
        const auto reference = referenceBands(frameSizes[r], bandsPerOctave[r], firstBins);
        const auto& list = embeddedBanks()[r];
        ASSERT_EQ(list.size(), reference.size());
        for (std::size_t b = 0; b < list.size(); ++b)
        {
            ASSERT_EQ(list[b].firstBin, firstBins[b]) << b;
            ASSERT_EQ(list[b].weights.size(), reference[b].size()) << b;
            // Single-precision weights and sum: a few ulps from the exact value.
            for (std::size_t i = 0; i < reference[b].size(); ++i)
                EXPECT_NEAR(list[b].weights[i], reference[b][i], 4e-7 * reference[b][i] + 1e-9);
        }
    }
}

TEST(PendrelFilterbank, tableTextHasTheReferenceLayoutAndReadsBackExactly)
{
    const std::string& text = pendrelFilterbankJson();
    // The length pins both the layout and every weight's shortest digits.
    EXPECT_EQ(text.size(), 174887u);
    const std::string opening = "{\r\n  \"0\": {\r\n    \"0\": {\r\n      \"1\": 1.0\r\n";
    EXPECT_EQ(text.compare(0, opening.size(), opening), 0);
    // 2/3 as a float, written with the digits of that float widened to double. Reading it back and
    // narrowing it gives the same float, which the exact comparison below relies on.
    EXPECT_NE(text.find("\"6\": 0.6666666865348816,\r\n"), std::string::npos);
    EXPECT_EQ(text.find('\n', 0), 2u);
    for (std::size_t pos = text.find('\n'); pos != std::string::npos;
         pos = text.find('\n', pos + 1))
        ASSERT_EQ(text[pos - 1], '\r') << pos;

    const int frameSizes[] = {1024, 2048, 4096};
    const int bandsPerOctave[] = {3, 6, 12};
    for (std::size_t r = 0; r < 3; ++r)
    {
        const auto generated = makePendrelFilterbankBands(frameSizes[r], bandsPerOctave[r]);
        const auto& list = embeddedBanks()[r];
        ASSERT_EQ(generated.size(), list.size());
        for (std::size_t b = 0; b < list.size(); ++b)
        {
            EXPECT_EQ(generated[b].firstBin, list[b].firstBin);
            ASSERT_EQ(generated[b].weights.size(), list[b].weights.size());
            for (std::size_t i = 0; i < list[b].weights.size(); ++i)
                EXPECT_EQ(generated[b].weights[i], list[b].weights[i]);
        }
    }
}

TEST(PendrelFilterbank, readsBinsInNumericOrder)
{
    // JSON keys are strings and nlohmann::json sorts them as text, which puts "10" and "11" before
    // "9". Taken in that order the weights would land on the wrong bins, so the reader has to
    // order them by number.
    const auto banks = readPendrelFilterbanks(
        R"({"0": {"0": {"10": 0.5, "9": 0.25, "11": 0.25}}, "1": {}, "2": {}})", {1, 0, 0});
    ASSERT_EQ(banks[0].size(), 1u);
    EXPECT_EQ(banks[0][0].firstBin, 9);
    ASSERT_EQ(banks[0][0].weights.size(), 3u);
    EXPECT_EQ(banks[0][0].weights[0], 0.25f);
    EXPECT_EQ(banks[0][0].weights[1], 0.5f);
    EXPECT_TRUE(banks[1].empty());
}

TEST(PendrelFilterbank, refusesMalformedTables)
{
    // One band is expected in list 0 and none in the other two, which lets each text be cut down
    // to the one thing that is wrong with it.
    const std::array<int, 3> one = {1, 0, 0};
    EXPECT_THROW(readPendrelFilterbanks("[1, 2]", one), nlohmann::json::type_error);
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": 3})", one), nlohmann::json::type_error);
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"0": 3}})", one),
                 nlohmann::json::invalid_iterator);
    // A key that is not a number and a key too large for a 32-bit int give different standard
    // exceptions, both distinct from the std::runtime_error expected for a table with a band
    // missing or with a gap.
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"0": {"x": 1.0}}})", one), std::invalid_argument);
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"0": {"99999999999": 1.0}}})", one),
                 std::out_of_range);
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"0": {"1": "a"}}})", one),
                 nlohmann::json::type_error);
    EXPECT_THROW(readPendrelFilterbanks("{", one), nlohmann::json::parse_error);
    // A missing band, an empty one and a gap between bins are refused outright.
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"1": {"1": 1.0}}})", one), std::runtime_error);
    EXPECT_THROW(readPendrelFilterbanks(R"({"1": {}})", one), std::runtime_error);
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"0": {}}})", one), std::runtime_error);
    EXPECT_THROW(readPendrelFilterbanks(R"({"0": {"0": {"1": 0.5, "3": 0.5}}})", one),
                 std::runtime_error);
}

TEST(PendrelFilterbank, ruleRefusesUnusableSizes)
{
    // 1000 is not a power of two, unlike the three sizes used above. With 0 bands per octave the
    // exponent k / B has no value.
    EXPECT_THROW(makePendrelFilterbankBands(1000, 3), std::invalid_argument);
    EXPECT_THROW(makePendrelFilterbankBands(1024, 0), std::invalid_argument);
}
