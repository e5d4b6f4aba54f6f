// The blocked path of the largest orders: the sizes the query reports, the
// transforms of every build against FFTW's double transform up to order 24,
// and the two- and three-level recursion through a build of small tables.

#include "SimdFftTestSupport.h"

#include "FftBlockedKernel.h"
#include "FftBlockedRoutines.h"
#include "FftOpsSse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace simdffttest;
using fftreference::randomSignal;
using fftreference::relativeError;

namespace
{
/** The first real order of a build's blocked path. */
int blockedFrom(const std::string& name)
{
    // Names are matched exactly, so the spelling has to be that of the build list.
    for (const Build& build : allBuilds())
        if (name == build.name)
            return build.blockedFrom;
    // An unknown name gives 0, and the size sweep, which starts at this value less one, would then
    // begin at complex order -1.
    return 0;
}

// ---------------------------------------------------------------- sizes

/** The level plans as the builds' tables state them: (order, V, B) of each
    level of the complex order c, the leaf order and whether the tiles are
    used. Written out here, independently of the builds' traits. */
struct LevelPlan
{
    // Outermost level first: levels[0] has the full order c, and each later entry has the order
    // left after subtracting the V before it.
    std::vector<std::array<int, 3>> levels;
    int leaf;
    bool tiles;
};

// Peels levels off c until the rest fits a leaf. For Sse3 at c = 25 the first level is (25, 8,
// 15), which leaves 17; that is above the limit of 16, so (17, 4, 9) follows and the leaf order is
// 13.
LevelPlan statedPlan(const std::string& build, int c)
{
    // The row depends on the order k of the level at hand, not on the c the plan began with, so an
    // inner level can have another V and B than the outer one.
    const auto level = [&](int k) -> std::array<int, 3>
    {
        if (build == "Avx")
            return k <= 22 ? std::array<int, 3>{k, 4, 10} : std::array<int, 3>{k, 8, 14};
        if (build == "Sse41")
            return k <= 19 ? std::array<int, 3>{k, 4, 10} : std::array<int, 3>{k, 8, 14};
        // From here on the table is that of Sse3, which also answers for any name other than the
        // two above.
        if (k == 17)
            return {k, 4, 9};
        if (k <= 20)
            return {k, 4, 10};
        return k == 21 ? std::array<int, 3>{k, 6, 13} : std::array<int, 3>{k, 8, 15};
    };
    // The largest order that is left whole; anything above it is divided by a further level.
    const int leafLimit = build == "Avx" ? 18 : build == "Sse41" ? 17 : 16;
    LevelPlan plan{{}, 0, c >= (build == "Sse3" ? 20 : 19)};
    int k = c;
    // The body runs before the test, so a plan has at least one level even when c is already
    // within the leaf limit.
    do
    {
        plan.levels.push_back(level(k));
        k -= plan.levels.back()[1];
    } while (k > leafLimit);
    plan.leaf = k;
    return plan;
}

TEST(SimdFftBlockedSizes, levelPlansAreTheStatedOnes)
{
    // Spot checks of the stated plans (levels (c, V), leaf).
    const LevelPlan sse3At26 = statedPlan("Sse3", 25);
    ASSERT_EQ(sse3At26.levels.size(), 2u);
    EXPECT_EQ(sse3At26.levels[1][0], 17);
    EXPECT_EQ(sse3At26.leaf, 13);
    EXPECT_EQ(statedPlan("Sse41", 28).leaf, 12);
    EXPECT_EQ(statedPlan("Avx", 28).leaf, 16);
    EXPECT_EQ(statedPlan("Avx", 27).leaf, 15);
}

// The expected byte counts are rebuilt from statedPlan. Avx at c = 19 has the level (19, 4, 10)
// and a leaf of 15: 262176 bytes for the leaf, 2097152 for the level and 4640 for the tile table
// give 2363968, the first row of the fixed table in the next test.
TEST(SimdFftBlockedSizes, blockedSharesFollowTheLevelPlans)
{
    const std::vector<std::pair<std::string, void (*)(int, int*, int*, int*)>> shares = {
        {"Avx", blockedFftSizesAvx},
        {"Sse41", blockedFftSizesSse41},
        {"Sse3", blockedFftSizesSse3}};
    // A real transform of order n runs a complex one of order n - 1, hence the start one below the
    // first blocked order and the end at 28 for real order 29.
    for (const auto& [name, query] : shares)
        for (int c = blockedFrom(name) - 1; c <= 28; ++c)
        {
            const LevelPlan plan = statedPlan(name, c);
            // The tables of the leaf and of all levels exist side by side, so their sizes add up.
            // The work buffer is instead as large as its largest user, and so takes a maximum.
            int64_t spec = 8 * (int64_t(1) << plan.leaf) + 32;
            int64_t work = 8 * (int64_t(1) << plan.leaf);
            for (const auto& level : plan.levels)
            {
                spec += int64_t(4) << level[0];
                work = std::max(work, int64_t(8) << level[2]);
            }
            // With tiles the table has 2^(c - 12) four-byte entries, followed by 1025 entries of
            // swap list, 4100 bytes rounded up to 4128. Without tiles there is one swap list for
            // the whole order, 2^c bytes and 32 more.
            if (plan.tiles)
            {
                spec += (int64_t(4) << (c - 12)) + 4128;
                work = std::max<int64_t>(work, 65536);
            }
            else
                spec += (int64_t(1) << c) + 32;
            // The -1 shows that the query really writes the zero for the init share instead of
            // leaving the variable as it was.
            int s = 0, i = -1, w = 0;
            query(c, &s, &i, &w);
            EXPECT_EQ(s, spec) << name << " c " << c;
            EXPECT_EQ(i, 0) << name << " c " << c;
            EXPECT_EQ(w, work) << name << " c " << c;
        }
}

// Literal byte counts, so that a slip made both in statedPlan and in a build's own table would
// still show. Between 22 and 23 the work size drops from 2097152 to 262144, because V grows from 4
// to 8 and the leaf shrinks from order 18 to 15.
TEST(SimdFftBlockedSizes, avxShareMatchesTheStatedTable)
{
    const struct
    {
        int k, spec, work;
    } table[] = {{19, 2363968, 262144},    {22, 18882624, 2097152}, {23, 33828928, 262144},
                 {26, 270602304, 2097152}, {27, 539365440, 262144}, {28, 1078726720, 524288}};
    for (const auto& row : table)
    {
        int s = 0, i = -1, w = 0;
        blockedFftSizesAvx(row.k, &s, &i, &w);
        EXPECT_EQ(s, row.spec) << row.k;
        EXPECT_EQ(i, 0) << row.k;
        EXPECT_EQ(w, row.work) << row.k;
    }
}

// Totals of the public query, which add the real transform's own tables to the blocked share. For
// Sse3 at order 18 the share is 720960, the two split tables take 524288 each and 192 bytes are
// fixed, together 1769728.
TEST(SimdFftBlockedSizes, queryReportsTheStatedTotals)
{
    const struct
    {
        const char* build;
        int order, spec, init, work;
    } table[] = {
        {"Sse3", 18, 1769728, 262208, 65568},      {"Sse41", 19, 3539200, 524352, 131104},
        {"Sse41", 21, 4257024, 2097216, 131104},   {"Sse3", 21, 4748544, 2097216, 524320},
        {"Sse3", 26, 135123200, 67108928, 262176}, {"Sse41", 29, 1080348928, 536870976, 131104},
    };
    for (const auto& row : table)
        for (const Build& build : allBuilds())
        {
            // The outer loop names the build, so the other builds are passed over for this row.
            if (std::string(build.name) != row.build)
                continue;
            int s = 0, i = 0, w = 0;
            ASSERT_EQ(build.query(row.order, fftScaleNone, 1, &s, &i, &w), statusOk);
            EXPECT_EQ(s, row.spec) << row.build << " " << row.order;
            EXPECT_EQ(i, row.init) << row.build << " " << row.order;
            EXPECT_EQ(w, row.work) << row.build << " " << row.order;
        }
}

// Ties the public query to the blocked share by formula over the whole range, where the test above
// checks single numbers.
TEST(SimdFftBlockedSizes, everyBlockedOrderIsServedAndOrderThirtyIsNot)
{
    for (const Build& build : allBuilds())
    {
        const int first = build.blockedFrom;
        for (int order = first; order <= 29; ++order)
        {
            int shares[3] = {};
            // Picked again by name because Build holds only the public entries' view of the sizes;
            // the last branch serves Sse3.
            const auto share = std::string(build.name) == "Avx"     ? blockedFftSizesAvx
                               : std::string(build.name) == "Sse41" ? blockedFftSizesSse41
                                                                    : blockedFftSizesSse3;
            // The share is asked for with the complex order, one less than the real order given to
            // build.query below.
            share(order - 1, &shares[0], &shares[1], &shares[2]);
            const int64_t n = int64_t(1) << order;
            // A split table takes 2n bytes until it changes to two levels, which need far less: at
            // order 21 it is 8 * (1024 + 512) = 12288 bytes in place of 4194304. Sse41 makes the
            // change at order 21, the others at 19.
            const int64_t split = order >= (std::string(build.name) == "Sse41" ? 21 : 19)
                                      ? 8 * (1024 + n / 4096)
                                      : 2 * n;
            int s = 0, i = 0, w = 0;
            ASSERT_EQ(build.query(order, fftScaleForward, 1, &s, &i, &w), statusOk)
                << build.name << " " << order;
            EXPECT_EQ(s, shares[0] + 2 * split + 192) << build.name << " " << order;
            EXPECT_EQ(i, n + 64) << build.name << " " << order;
            EXPECT_EQ(w, shares[2] + 32) << build.name << " " << order;
        }
        // Order 30 would need 4 << 29 = 2^31 bytes for its first level alone, one more than an int
        // can report.
        int s = 0, i = 0, w = 0;
        EXPECT_EQ(build.query(30, fftScaleNone, 1, &s, &i, &w), statusBadFftOrder);
    }
}

// ------------------------------------------------------------ transforms

/** Runs one build's blocked orders from its first up to order 24 against the
    double-precision references, each reference computed once per order. */
TEST(SimdFftBlockedTransform, everyBuildMatchesDoublePrecisionUpToOrderTwentyFour)
{
    for (int order = 18; order <= 24; ++order)
    {
        // A build joins once the order reaches its blocked path, so the low orders run fewer
        // builds than the high ones.
        std::vector<const Build*> running;
        for (const Build& build : builds())
            if (order >= build.blockedFrom)
                running.push_back(&build);
        const std::vector<float> x = randomSignal(1 << order, 400u + static_cast<unsigned>(order));
        std::vector<double> wantForward = referenceForward(x);
        // The spectrum is rounded to float first and the inverse reference is computed from the
        // rounded values. Both sides then start from the same input, and the rounding does not
        // count as an error of the transform.
        const std::vector<float> spectrum(wantForward.begin(), wantForward.end());
        const std::vector<double> wantInverse = referenceInverse(spectrum);
        const double bound = accuracyBound(order);
        for (const Build* build : running)
        {
            Plan plan(*build, order);
            ASSERT_EQ(plan.initStatus, statusOk) << build->name << " " << order;
            const std::vector<float> forward = plan.forward(x);
            EXPECT_LT(relativeError(forward, wantForward), bound) << build->name << " " << order;

            // Source and destination are the same array here. The result has to equal the
            // out-of-place one bit for bit, not just within the bound.
            std::vector<float> inPlace = x;
            build->forward(inPlace.data(), inPlace.data(), plan.record, plan.work->data());
            EXPECT_TRUE(bitIdentical(inPlace, forward)) << build->name << " in place " << order;

            // The inverse entry always runs in place on its output.
            const std::vector<float> inverse = plan.inverse(spectrum);
            EXPECT_LT(relativeError(inverse, wantInverse), bound) << build->name << " " << order;
            // Checked after all three runs, so a write outside the plan's buffers by any of them
            // is caught here.
            EXPECT_TRUE(plan.guardsIntact()) << build->name << " " << order;
        }
    }
}

// Scaling is tested from both sides: a forward plan that divides by n against the unscaled
// spectrum divided in double, and an inverse plan that has to bring the unscaled spectrum back to
// the signal.
TEST(SimdFftBlockedTransform, scaledAndMisalignedRunsEqualTheUnscaledOnesTimesTheFactor)
{
    for (const Build& build : builds())
    {
        const int order = build.blockedFrom + 1;
        const int n = 1 << order;
        const std::vector<float> x = randomSignal(n, 77u);
        Plan plain(build, order);
        Plan forwardScaled(build, order, fftScaleForward, 8);
        Plan inverseScaled(build, order, fftScaleInverse, 4);
        const std::vector<float> spectrum = plain.forward(x);

        std::vector<double> want(spectrum.begin(), spectrum.end());
        for (double& v : want)
            v /= n;
        // Misaligned source and destination: offsets of one float.
        std::vector<float> src(n + 1), dst(n + 1);
        std::copy(x.begin(), x.end(), src.begin() + 1);
        build.forward(src.data() + 1, dst.data() + 1, forwardScaled.record,
                      forwardScaled.work->data());
        // The leading float is left out of the comparison, since the result starts at index 1.
        EXPECT_LT(relativeError(std::vector<float>(dst.begin() + 1, dst.end()), want),
                  accuracyBound(order))
            << build.name;

        const std::vector<float> back = inverseScaled.inverse(spectrum);
        // Twice the bound, because the spectrum already carries the error of the forward run and
        // the inverse adds its own.
        EXPECT_LT(relativeError(back, x), 2 * accuracyBound(order)) << build.name;
        EXPECT_TRUE(forwardScaled.guardsIntact() && inverseScaled.guardsIntact()) << build.name;
    }
}

TEST(SimdFftBlockedTransform, outOfPlaceLeavesTheSourceAlone)
{
    for (const Build& build : builds())
    {
        const int order = build.blockedFrom + 3; // tiles in every build
        const std::vector<float> x = randomSignal(1 << order, 5u);
        std::vector<float> src = x;
        Plan plan(build, order);
        std::vector<float> dst(x.size());
        build.forward(src.data(), dst.data(), plan.record, plan.work->data());
        // The comparison is exact, so even a value written back with a changed last bit would
        // fail.
        EXPECT_TRUE(bitIdentical(src, x)) << build.name;
    }
}

// ---------------------------------------------- recursion, small tables

struct SmallTag
{
};

/** A build with small tables, so that levels, recursion and both bit
    reversals run at orders of a few thousand points. */
struct SmallTableBuild
{
    using Ops = orvale::simd::fft::SseFftOps<SmallTag>;
    using Quad = Ops;
    static constexpr int pieceValues = 0;
    // Chooses by the order still to be combined, so that the passes come out even: from 8 it takes
    // radix 4, which leaves 6, then radix 8 twice; from 4 it takes radix 4 twice.
    static int radixOf(int c, int done, int) { return (c - done) % 3 != 0 ? 4 : 8; }
    static constexpr int leafLimit = 6;
    // The tile table has 2^(c - 12) entries, so 12 is the lowest order at which it has one at all.
    static constexpr int blockTableFrom = 12;
    static constexpr int directGatherLast = 13;
    // Complex order 14, the first past directGatherLast, holds 131072 bytes and so spans 32 pieces
    // of this size.
    static constexpr int64_t copyPieceBytes = 4096;
    static constexpr int copyStringFrom = 0;
    static constexpr int copyStreamingFrom = 0;
    static constexpr int copyTouchStride = 64;
    static constexpr bool copyCachePerCore = false;
    // Every level combines at least 16 rows: the last radix-4 pass turns the
    // twiddles of its first rows into those of the second half of its rows.
    static int outerOrder(int c) { return c >= 15 ? 8 : 4; }
    // Three orders above the rows, so a chunk holds eight columns of each row: 2^7 values for 16
    // rows and 2^11 for 256 rows.
    static int chunkOrder(int c) { return outerOrder(c) + 3; }
    static void copyBytes(const void* s, void* d, int n)
    {
        // This and the next two functions pass the struct itself as the template argument, so the
        // shared routines are instantiated with the small limits above.
        orvale::simd::fft::copyBytesChecked<SmallTableBuild>(s, d, n);
    }
    static void copyVector(const void* s, void* d, int n)
    {
        orvale::simd::fft::copyBytesVector<SmallTableBuild>(s, d, n);
    }
    static float* radixTwiddles(int c, const float* sines, int tableOrder, float* out)
    {
        return orvale::simd::fft::buildRadixTwiddles<SmallTableBuild>(c, sines, tableOrder, out);
    }
    // n counts floats, not complex values; a count of zero or less changes nothing.
    static void scale(float c, float* p, int n)
    {
        for (int i = 0; i < n; ++i)
            p[i] *= c;
    }
};

/** A record of the small-table build for complex order c: header, tables and
    the sine table of order c + 1, as the entries lay them out. */
struct SmallRecord
{
    // The order of steps matters: the sizes decide the buffers, the sine table has to be filled
    // before initBlocked reads it, and the scale fields are set last.
    explicit SmallRecord(int c, int flag = fftScaleNone)
    {
        using namespace orvale::simd::fft;
        const FftSizes sizes = blockedSizes<SmallTableBuild>(c);
        // The 64 extra bytes leave room for moving the start up to a 32-byte boundary. The
        // division by 4 turns bytes into floats.
        memory.assign(static_cast<size_t>(sizes.specBytes + kSimdFftHeaderBytes + 64) / 4, 0.0f);
        sines.assign(static_cast<size_t>((1 << (c + 1)) / 4 + 64), 0.0f);
        work.assign(static_cast<size_t>(sizes.workBytes / 4 + 64), 0.0f);
        spec = alignUp32(reinterpret_cast<SimdFftSpec*>(memory.data()));
        auto* tables =
            reinterpret_cast<int32_t*>(reinterpret_cast<char*>(spec) + kSimdFftHeaderBytes);
        float* table = alignUp32(sines.data());
        buildSineTable<SmallTableBuild>(c + 1, table);
        float* end = initBlocked<SmallTableBuild>(spec, c, table, c + 1, tables);
        // Counted from the header's start, so it is compared with the table bytes plus the header
        // bytes.
        tableEnd = reinterpret_cast<char*>(end) - reinterpret_cast<char*>(spec);
        // Written straight into the header, since no public init runs here. A factor of 0.25 is a
        // power of two, so multiplying by it adds no rounding of its own.
        if (flag == fftScaleForward)
        {
            spec->scaleForward = 1;
            spec->scaleFactor = 0.25f;
        }
        workStart = alignUp32(work.data());
        workBytes = sizes.workBytes;
    }
    // spec and workStart point into these vectors, which therefore must not be resized once the
    // constructor is done.
    std::vector<float> memory, sines, work;
    SimdFftSpec* spec = nullptr;
    float* workStart = nullptr;
    int64_t tableEnd = 0;
    int workBytes = 0;
};

TEST(SimdFftBlockedRecursion, smallTableLevelsMatchTheDoubleTransform)
{
    // c = 10: one level, plain table; 12 and 13: levels (c, 4), (c - 4, 4)
    // with tiles gathered straight from the source; 14: the same after a
    // copy in pieces; 16: a top level of radix-8 passes, (16, 8), (8, 4).
    for (int c : {10, 12, 13, 14, 16})
    {
        SmallRecord record(c);
        // The builder returns where its tables end; going past the reported size would mean the
        // query promises too little memory.
        EXPECT_LE(record.tableEnd, orvale::simd::fft::blockedSizes<SmallTableBuild>(c).specBytes +
                                       orvale::simd::fft::kSimdFftHeaderBytes)
            << c;
        EXPECT_EQ(record.spec->workBytes, record.workBytes) << c;
        // A complex transform of order c takes 2^c pairs, hence 2 << c floats.
        const std::vector<float> z = randomSignal(2 << c, 900u + static_cast<unsigned>(c));
        for (bool inverse : {false, true})
        {
            const std::vector<double> want = complexDft(z, inverse);
            std::vector<float> out(z.size()), inPlace = z;
            const auto run = [&](const float* src, float* dst)
            {
                // The direction is a template parameter, so a run-time choice needs both
                // instantiations.
                if (inverse)
                    orvale::simd::fft::blockedTransform<SmallTableBuild, true>(
                        record.spec, src, dst, c, record.workStart);
                else
                    orvale::simd::fft::blockedTransform<SmallTableBuild, false>(
                        record.spec, src, dst, c, record.workStart);
            };
            run(z.data(), out.data());
            run(inPlace.data(), inPlace.data());
            // The bound is stated for real orders, and complex order c belongs to real order c +
            // 1.
            EXPECT_LT(relativeError(out, want), accuracyBound(c + 1)) << c << " " << inverse;
            EXPECT_TRUE(bitIdentical(out, inPlace)) << c << " " << inverse;
        }
    }
}

TEST(SimdFftBlockedRecursion, leafScalingScalesTheWholeResultOnce)
{
    // Order 13 goes through the levels (13, 4) and (9, 4) down to leaves of order 5. Applied once
    // per level, the factor would come out as 1/16 instead of 1/4, which the comparison would
    // show.
    const int c = 13;
    SmallRecord plain(c), scaled(c, fftScaleForward);
    const std::vector<float> z = randomSignal(2 << c, 31u);
    std::vector<float> a(z.size()), b(z.size());
    orvale::simd::fft::blockedTransform<SmallTableBuild, false>(plain.spec, z.data(), a.data(), c,
                                                                plain.workStart);
    orvale::simd::fft::blockedTransform<SmallTableBuild, false>(scaled.spec, z.data(), b.data(), c,
                                                                scaled.workStart);
    std::vector<double> want(a.begin(), a.end());
    for (double& v : want)
        v *= 0.25;
    // The reference is the unscaled run of the same code, so transform errors cancel and the limit
    // can be this tight.
    EXPECT_LT(relativeError(b, want), 1e-6);
}
} // namespace
