// The blocked transform's named steps: the set-up and its recursive step, the
// drivers, the level routines, the column passes and the AVX leaf transform
// of every build, each against FFTW's double transform or a direct
// double-precision DFT, and the steps composed by hand against the driver.

#include "SimdFftTestSupport.h"

#include "FftBlockKernel.h"
#include "FftBlockedRoutines.h"
#include "FftBlockedSteps.h"
#include "FftRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

using namespace simdffttest;
using fftreference::randomSignal;
using fftreference::relativeError;

namespace
{
using ColumnPass = void (*)(float*, float*, int32_t, int32_t, const float*);
using Leaf = void (*)(float*, int64_t, const float*, float*, int);

/** One build's named steps, the AVX names brought to the SSE signatures. */
struct Steps
{
    // The initialisers in allSteps() are positional, so the order of these fields is part of the
    // contract: two neighbouring members of the same type, such as forward and inverse, could be
    // swapped there without a compile error.
    const char* name;
    int width; ///< values per block-split group
    // Takes the complex order and writes the spec, init and work byte counts. The spec count
    // leaves out the record header, which NamedRecord adds itself.
    void (*sizes)(int, int*, int*, int*);
    // As sizes, but for the level at the depth given second, together with the levels below it and
    // without the bit-reversal table.
    void (*levelSizes)(int, int, int*, int*, int*);
    // Arguments are the record, its complex order, the sine table with that table's order, and the
    // address for the tables. It returns the address where the tables end.
    float* (*init)(SimdFftSpec*, int, const float*, int, int32_t*);
    // The recursive part of the set-up: the last int is the depth to build at, and the tables go
    // to the float pointer that follows it. It returns the end of what it placed.
    float* (*twiddles)(SimdFftSpec*, int, const float*, int, int, float*);
    // Source, destination, order and work area. The tests also pass the same pointer as source and
    // destination.
    void (*forward)(const SimdFftSpec*, const float*, float*, int, float*);
    void (*inverse)(const SimdFftSpec*, const float*, float*, int, float*);
    // Works in place on a row that is already bit-reversed. The ints are the order and the depth,
    // and the depth picks the entry of levelTwiddles to use.
    void (*forwardLevel)(const SimdFftSpec*, float*, int, int, float*);
    void (*inverseLevel)(const SimdFftSpec*, float*, int, int, float*);
    // The last argument of a leaf picks the output format: 1 gives interleaved pairs, 0 leaves
    // block-split groups for the column passes.
    Leaf leafForward, leafInverse;
    // A pass takes input, output, the span of a sub-block in values, the number of groups to
    // combine and its twiddles. Input and output may be the same buffer.
    ColumnPass radix4Forward, radix8Forward, radix4Inverse, radix8Inverse;
    // Copies a chunk of columns out of rows that lie the first int64_t apart, so that the chunk's
    // rows become adjacent in the destination.
    void (*gather)(const float*, float*, int64_t, int64_t, int);
    // The way back from gather. The last argument is 1 where the chunk has to end up as
    // interleaved pairs, the format the drivers return.
    void (*scatter)(float*, const float*, int64_t, int64_t, int, int);
    int firstOrder; ///< the first complex order of the blocked path
};

// Callers keep pointers into this vector, so it has to stay one static object that is not changed
// after it is built.
const std::vector<Steps>& allSteps()
{
    // The lambdas capture nothing and so convert to plain function pointers. They supply a
    // trailing nullptr, drop a result or convert the length type where a build's signature differs
    // from the field's.
    static const std::vector<Steps> all = {
        {"Avx", 8, blockedFftSizesAvx, blockedFftSizesLevelAvx,
         [](SimdFftSpec* s, int c, const float* t, int o, int32_t* m)
         { return initBlockedFftAvx(s, c, t, o, m, nullptr); },
         buildBlockedTwiddlesAvx,
         [](const SimdFftSpec* s, const float* a, float* b, int c, float* w)
         { fftBlockedForwardAvx(s, a, b, c, w); },
         [](const SimdFftSpec* s, const float* a, float* b, int c, float* w)
         { fftBlockedInverseAvx(s, a, b, c, w); },
         [](const SimdFftSpec* s, float* d, int c, int l, float* w)
         { fftBlockedForwardLevelAvx(s, d, c, l, w); },
         [](const SimdFftSpec* s, float* d, int c, int l, float* w)
         { fftBlockedInverseLevelAvx(s, d, c, l, w); },
         fftRadixCoreForwardAvx, fftRadixCoreInverseAvx, radix4ColumnPassForwardAvx,
         radix8ColumnPassForwardAvx, radix4ColumnPassInverseAvx, radix8ColumnPassInverseAvx,
         gatherBlockColumnsAvx, scatterBlockColumnsAvx, 19},
        {"Sse41", 4, blockedFftSizesSse41, blockedFftLevelSizesSse41,
         [](SimdFftSpec* s, int c, const float* t, int o, int32_t* m)
         { return initBlockedFftSse41(s, c, t, o, m, nullptr); },
         [](SimdFftSpec* s, int c, const float* t, int o, int l, float* m)
         { return buildBlockedTwiddlesSse41(s, c, t, o, l, m, nullptr); },
         fftBlockedForwardSse41, fftBlockedInverseSse41, fftBlockedForwardLevelSse41,
         fftBlockedInverseLevelSse41,
         [](float* d, int64_t n, const float* t, float* w, int f)
         { orvale::simd::fft::fftBlockKernelForwardSse41(d, uint64_t(n), t, w, f); },
         [](float* d, int64_t n, const float* t, float* w, int f)
         { orvale::simd::fft::fftBlockKernelInverseSse41(d, uint64_t(n), t, w, f); },
         fftColumnRadix4ForwardSse41, fftColumnRadix8ForwardSse41, fftColumnRadix4InverseSse41,
         fftColumnRadix8InverseSse41, fftGatherRowsSse41, fftScatterRowsSse41, 18},
        {"Sse3", 4, blockedFftSizesSse3, blockedFftLevelSizesSse3,
         [](SimdFftSpec* s, int c, const float* t, int o, int32_t* m)
         { return initBlockedFftSse3(s, c, t, o, m, nullptr); },
         [](SimdFftSpec* s, int c, const float* t, int o, int l, float* m)
         { return buildBlockedTwiddlesSse3(s, c, t, o, l, m, nullptr); },
         fftBlockedForwardSse3, fftBlockedInverseSse3, fftBlockedForwardLevelSse3,
         fftBlockedInverseLevelSse3,
         [](float* d, int64_t n, const float* t, float* w, int f)
         { orvale::simd::fft::fftBlockKernelForwardSse3(d, uint64_t(n), t, w, f); },
         [](float* d, int64_t n, const float* t, float* w, int f)
         { orvale::simd::fft::fftBlockKernelInverseSse3(d, uint64_t(n), t, w, f); },
         fftColumnRadix4ForwardSse3, fftColumnRadix8ForwardSse3, fftColumnRadix4InverseSse3,
         fftColumnRadix8InverseSse3, fftGatherRowsSse3, fftScatterRowsSse3, 17},
    };
    return all;
}

/** The steps of the builds this processor can run. */
std::vector<const Steps*> usableSteps()
{
    // Tests that execute transforms go through this list. The size tests walk allSteps() instead,
    // and so check the arithmetic of the three builds whatever the processor.
    std::vector<const Steps*> usable;
    for (const Steps& steps : allSteps())
        if (findBuild(steps.name) != nullptr)
            usable.push_back(&steps);
    return usable;
}

/** A record of complex order c made by the named set-up alone, beside the
    entry point's record of real order c + 1, whose init buffer holds the sine
    table the set-up reads. */
struct NamedRecord
{
    // The result of findBuild is dereferenced unchecked, so steps must come from usableSteps().
    // The entry is initialised first because the body reads its sine table, and c + 1 here is the
    // parameter, not the member.
    NamedRecord(const Steps& steps, int c) : entry(*findBuild(steps.name), c + 1), c(c)
    {
        steps.sizes(c, &specBytes, &initBytes, &workBytes);
        // Header and tables share one block, with the tables directly behind the header as in the
        // entry point's record. That equal layout lets the tests compare the two by byte offset.
        memory = std::make_unique<GuardedBlock>(orvale::simd::fft::kSimdFftHeaderBytes + specBytes);
        work = std::make_unique<GuardedBlock>(workBytes);
        spec = static_cast<SimdFftSpec*>(memory->data());
        tables = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(spec) +
                                            orvale::simd::fft::kSimdFftHeaderBytes);
        spec->bitReverseTable = tables;
        // The sine table was made for real order c + 1, so that order is passed beside the complex
        // order c.
        end = steps.init(spec, c, sines(), c + 1, tables);
    }
    // The table belongs to the entry plan, so the pointer is good for as long as this record
    // lives.
    const float* sines() const { return entry.init->floats(); }
    float* workArea() const { return work->floats(); }
    bool guardsIntact() const { return memory->guardsIntact() && work->guardsIntact(); }

    Plan entry;
    int c;
    int specBytes = 0, initBytes = -1, workBytes = 0;
    std::unique_ptr<GuardedBlock> memory, work;
    // This pointer, tables and end all point into memory and own nothing.
    SimdFftSpec* spec = nullptr;
    int32_t* tables = nullptr;
    float* end = nullptr;
};

/** n values in block-split groups of width values as interleaved pairs. */
std::vector<float> interleaved(const float* blocks, int64_t n, int width)
{
    // n has to be a multiple of width, because a group's imaginary parts start a full width after
    // its real parts.
    std::vector<float> out(2 * static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
    {
        // With width 4, value 6 is in group 1, which starts at float 8. Its real part is at 8 + 2
        // = 10 and its imaginary part at 14.
        const int64_t at = (i / width) * 2 * width + i % width;
        out[2 * i] = blocks[at];
        out[2 * i + 1] = blocks[at + width];
    }
    return out;
}

/** z copied into a guarded, 32-byte aligned block. */
std::unique_ptr<GuardedBlock> alignedCopy(const std::vector<float>& z)
{
    auto block = std::make_unique<GuardedBlock>(z.size() * sizeof(float));
    std::memcpy(block->data(), z.data(), z.size() * sizeof(float));
    return block;
}

// Gives a snapshot, which later in-place calls on the block do not change, so it can serve as the
// "before" side of a bitwise comparison.
std::vector<float> contents(GuardedBlock& block, size_t floats)
{
    return std::vector<float>(block.floats(), block.floats() + floats);
}

// ------------------------------------------------- set-up and drivers

TEST(SimdFftBlockedSteps, namedSetUpBuildsTheEntryTablesAndTheDriversGiveTheDft)
{
    // Per build: the first blocked order (plain bit-reversal table except in
    // the AVX build) and one with tiles.
    const std::vector<std::pair<std::string, std::vector<int>>> orders = {
        {"Avx", {19, 21}}, {"Sse41", {18, 20}}, {"Sse3", {17, 20}}};
    for (const Steps* steps : usableSteps())
        for (const auto& [name, list] : orders)
        {
            if (name != steps->name)
                continue;
            for (int c : list)
            {
                NamedRecord record(*steps, c);
                ASSERT_EQ(record.entry.initStatus, statusOk) << name << " " << c;
                const SimdFftSpec* entry = record.entry.record;
                const char* base = reinterpret_cast<const char*>(record.spec);
                // Counts from the start of the record, so the header is included. It can be
                // compared directly with offsets inside the entry's record.
                const int64_t used = reinterpret_cast<const char*>(record.end) - base;
                EXPECT_EQ(reinterpret_cast<uintptr_t>(record.end) % 32, 0u) << name << " " << c;
                // The size is an upper bound rather than an exact count, since the set-up may use
                // less than it was granted.
                EXPECT_LE(used, orvale::simd::fft::kSimdFftHeaderBytes + record.specBytes);
                EXPECT_EQ(record.spec->workBytes, record.workBytes) << name << " " << c;
                EXPECT_EQ(entry->workBytes, record.workBytes) << name << " " << c;
                // The entry point places its split tables where the set-up ends.
                EXPECT_EQ(reinterpret_cast<const char*>(entry->realPostTwiddles) -
                              reinterpret_cast<const char*>(entry),
                          used)
                    << name << " " << c;
                // The header is left out of the comparison because it holds pointers, which differ
                // between two records at different addresses.
                const size_t tableBytes = size_t(used - orvale::simd::fft::kSimdFftHeaderBytes);
                EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(entry) +
                                          orvale::simd::fft::kSimdFftHeaderBytes,
                                      record.tables, tableBytes),
                          0)
                    << name << " " << c << ": the tables differ from the entry point's";

                // Two floats per complex value: order 19 gives 2 << 19 = 1048576 floats.
                const std::vector<float> z = randomSignal(2 << c, 1200u + static_cast<unsigned>(c));
                for (bool inverse : {false, true})
                {
                    const auto run = inverse ? steps->inverse : steps->forward;
                    const std::vector<double> want = complexDft(z, inverse);
                    std::vector<float> out(z.size()), inPlace = z;
                    // The out-of-place run reads this copy, so that a stray write to the input
                    // shows up against the untouched z.
                    const std::vector<float> source = z;
                    run(record.spec, source.data(), out.data(), c, record.workArea());
                    run(record.spec, inPlace.data(), inPlace.data(), c, record.workArea());
                    // The bounds are indexed by real order, hence c + 1 for a complex transform of
                    // order c.
                    EXPECT_LT(relativeError(out, want), accuracyBound(c + 1))
                        << name << " " << c << " inverse " << inverse;
                    EXPECT_TRUE(bitIdentical(out, inPlace)) << name << " " << c;
                    EXPECT_TRUE(bitIdentical(source, z)) << name << " " << c;

                    // Scaling the leaves by a power of two scales every later
                    // value exactly.
                    (inverse ? record.spec->scaleInverse : record.spec->scaleForward) = 1;
                    // The flag just set belongs to the direction under test. It is cleared
                    // straight after the run, because the same record goes on to the other
                    // direction, whose first two runs must be unscaled.
                    record.spec->scaleFactor = 0.5f;
                    std::vector<float> scaled(z.size());
                    run(record.spec, z.data(), scaled.data(), c, record.workArea());
                    (inverse ? record.spec->scaleInverse : record.spec->scaleForward) = 0;
                    // Halving changes just the exponent of a normal float, so the plain result
                    // times 0.5 must equal the scaled run bit for bit, not merely closely.
                    for (float& v : out)
                        v *= 0.5f;
                    EXPECT_TRUE(bitIdentical(scaled, out)) << name << " " << c << " scaled";
                }
                EXPECT_TRUE(record.guardsIntact()) << name << " " << c;
            }
        }
}

TEST(SimdFftBlockedSteps, impulseAtOneGivesTheTwiddlesOfTheWholeLength)
{
    for (const Steps* steps : usableSteps())
    {
        const int c = steps->firstOrder;
        const int64_t n = int64_t(1) << c;
        NamedRecord record(*steps, c);
        std::vector<float> z(2 * size_t(n), 0.0f), out(z.size());
        // Float 2 is the real part of value 1. The transform of this impulse is e^(-2 pi i k / n)
        // forward, so output k shows the combined twiddle of that bin without a sum that could
        // hide an error.
        z[2] = 1.0f;
        for (bool inverse : {false, true})
        {
            (inverse ? steps->inverse : steps->forward)(record.spec, z.data(), out.data(), c,
                                                        record.workArea());
            // The expected values have modulus 1, so the largest absolute error is also the
            // largest relative one. The limit of 1e-6 is about eight float steps at 1.
            double worst = 0.0;
            for (int64_t k = 0; k < n; ++k)
            {
                // At k = n / 4 the forward angle is -pi / 2 and the expected value is -i; the
                // inverse expects +i there.
                const double angle = (inverse ? 2.0 : -2.0) * M_PI * double(k) / double(n);
                worst = std::max(worst, std::abs(std::complex<double>(out[2 * k], out[2 * k + 1]) -
                                                 std::polar(1.0, angle)));
            }
            EXPECT_LT(worst, 1e-6) << steps->name << " inverse " << inverse;
        }
    }
}

// ------------------------------------------------------------- levels

TEST(SimdFftBlockedSteps, aLowerLevelGivesTheTopTransformInBlockSplitGroups)
{
    // The level of order c built at depth 1 by the set-up's recursive step
    // holds the same tables as the top level of a record of order c, and the
    // level routine on the bit-reversed row returns the driver's bits before
    // their final interleaving.
    for (const Steps* steps : usableSteps())
    {
        const int c = steps->firstOrder;
        const int64_t n = int64_t(1) << c;
        NamedRecord top(*steps, c);
        // A bare header is enough, because the recursive step is given a separate block for its
        // tables.
        GuardedBlock header(orvale::simd::fft::kSimdFftHeaderBytes);
        auto* lower = static_cast<SimdFftSpec*>(header.data());
        // The top record's share also counts the bit-reversal table, so it is more than the level
        // needs.
        GuardedBlock tables(size_t(top.specBytes));
        // Built at depth 1, the level puts its table in slot 1 and leaves slot 0 null, which the
        // next checks rely on.
        float* end = steps->twiddles(lower, c, top.sines(), c + 1, 1, tables.floats());
        EXPECT_EQ(lower->levelTwiddles[0], nullptr) << steps->name;
        ASSERT_NE(lower->levelTwiddles[1], nullptr) << steps->name;
        // The difference is in floats, and the level table is the last one placed. For order 17 it
        // is 131072 floats, that is 524288 bytes.
        EXPECT_EQ(end - lower->levelTwiddles[1], n) << steps->name << ": 2^(c+2) bytes";
        EXPECT_EQ(std::memcmp(lower->levelTwiddles[1], top.spec->levelTwiddles[0], 4 * size_t(n)),
                  0)
            << steps->name;
        // The product is taken before the shift, so this is n / 2 bytes: one of 16 rows at 8 bytes
        // per value. Order 17 gives 65536 and order 19 gives 262144, both above the floor of 8192.
        EXPECT_EQ(lower->workBytes, int(std::max<int64_t>(8 * n >> 4, 8192))) << steps->name;
        // Starting i at -1 makes the later check for 0 prove that the routine wrote it.
        int s = 0, i = -1, w = 0;
        steps->levelSizes(c, 1, &s, &i, &w);
        EXPECT_LE(reinterpret_cast<char*>(end) - reinterpret_cast<char*>(tables.floats()), s);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(w, lower->workBytes) << steps->name;

        const std::vector<float> z = randomSignal(2 * int(n), 77u);
        for (bool inverse : {false, true})
        {
            std::vector<float> whole(z.size());
            (inverse ? steps->inverse : steps->forward)(top.spec, z.data(), whole.data(), c,
                                                        top.workArea());
            // The driver permutes its input itself, but the level routine does not, so the row is
            // put into bit-reversed order first.
            auto row = alignedCopy(bitReversed(z, c));
            (inverse ? steps->inverseLevel : steps->forwardLevel)(lower, row->floats(), c, 1,
                                                                  top.workArea());
            // The level routine leaves block-split groups of the build's width, so they are turned
            // into pairs before the bits are compared with the driver's output.
            EXPECT_TRUE(bitIdentical(interleaved(row->floats(), n, steps->width), whole))
                << steps->name << " inverse " << inverse;

            // Depths without a level table leave the row alone.
            const std::vector<float> before = contents(*row, z.size());
            // This level's table is in slot 1, so neither depth finds one, and the call must
            // return without touching the row.
            for (int level : {0, 3})
                (inverse ? steps->inverseLevel : steps->forwardLevel)(lower, row->floats(), c,
                                                                      level, top.workArea());
            EXPECT_TRUE(bitIdentical(contents(*row, z.size()), before)) << steps->name;
            EXPECT_TRUE(row->guardsIntact() && top.guardsIntact()) << steps->name;
        }
    }
}

TEST(SimdFftBlockedSteps, levelSharesAreTheTablesAndWorkOfTheLevelsBelow)
{
    // (build, c, level): leaf twiddles 8 x 2^leaf + 32, 2^(c+2) per level;
    // work the larger of a leaf and a chunk.
    const struct
    {
        const char* build;
        // For order 17 with 16 rows of 32 columns, the leaf has 2^13 values: 8 x 8192 + 32 = 65568
        // bytes of twiddles, plus 2^19 for the level. Work is the larger of the leaf's 65536 and
        // the chunk's 16 x 32 x 8 = 4096.
        int c, level, spec, work;
    } table[] = {
        {"Sse3", 17, 1, 65568 + 524288, 65536},              // (17, 4, 32), leaf 13
        {"Sse3", 25, 0, 65568 + 524288 + 134217728, 262144}, // (25, 8, 128) above it
        {"Sse3", 20, 0, 524320 + 4194304, 524288},           // (20, 4, 64), leaf 16
        {"Sse41", 18, 1, 131104 + 1048576, 131072},          // (18, 4, 64), leaf 14
        {"Sse41", 26, 0, 131104 + 1048576 + 268435456, 131072},
        {"Sse41", 20, 1, 32800 + 4194304, 131072},             // (20, 8, 64), leaf 12
        {"Avx", 19, 1, 262176 + 2097152, 262144},              // (19, 4, 64), leaf 15
        {"Avx", 28, 0, 524320 + 4194304 + 1073741824, 524288}, // (28, 8, 64), (20, 4, 64)
    };
    // The chunk decides in the order 25 row: 256 rows of 128 columns at 8 bytes are 262144,
    // against 65536 for the leaf of 2^13 values two levels down.
    for (const auto& row : table)
        for (const Steps& steps : allSteps())
        {
            if (std::string(steps.name) != row.build)
                continue;
            int s = 0, i = -1, w = 0;
            steps.levelSizes(row.c, row.level, &s, &i, &w);
            EXPECT_EQ(s, row.spec) << row.build << " " << row.c;
            EXPECT_EQ(i, 0) << row.build << " " << row.c;
            EXPECT_EQ(w, row.work) << row.build << " " << row.c;
        }
    // The whole share is the top level's plus the bit-reversal table.
    for (const Steps& steps : allSteps())
    {
        // From this order on the permutation uses tiles. The AVX path starts at 19 and so uses
        // them throughout, while SSE4.1 has one plain order, 18, and SSE3 has three, 17 to 19.
        const int tilesFrom = std::string(steps.name) == "Sse3" ? 20 : 19;
        for (int c = steps.firstOrder; c <= 28; ++c)
        {
            int s = 0, i = 0, w = 0, ls = 0, li = 0, lw = 0;
            steps.sizes(c, &s, &i, &w);
            steps.levelSizes(c, 0, &ls, &li, &lw);
            // A tiled table grows with 2^(c - 12): order 20 takes 4 x 256 + 4128 = 5152 bytes. The
            // plain table at order 18 takes 262144 + 32.
            const int64_t permutation =
                c >= tilesFrom ? (int64_t(4) << (c - 12)) + 4128 : (int64_t(1) << c) + 32;
            EXPECT_EQ(s, ls + permutation) << steps.name << " " << c;
            // Tiles need a work area of at least 65536 bytes of their own. It is shared with the
            // levels rather than added, hence the maximum.
            EXPECT_EQ(w, c >= tilesFrom ? std::max(lw, 65536) : lw) << steps.name << " " << c;
        }
    }
}

// ------------------------------------------------ composition by hand

/** The rows and column passes of the top level as the builds' tables state
    them: V bits, C columns per chunk. */
struct TopLevel
{
    const char* build;
    // The matrix has 2^v rows of 2^(c - v) values. These numbers must match the plan built into
    // the set-up, or the twiddle pointer below runs out of step with the table.
    int c, v, columns;
};

TEST(SimdFftBlockedSteps, leavesAndColumnPassesComposeTheDriversBits)
{
    // Radix-4 passes of 32, 64 and 128 columns (V = 4 and 6) and radix-8
    // ones (V = 8); the AVX build's radix-8 plan starts at 2^23 values and is
    // left to the column-pass test below.
    const TopLevel levels[] = {{"Avx", 19, 4, 64},
                               {"Sse41", 18, 4, 64},
                               {"Sse41", 20, 8, 64},
                               {"Sse3", 17, 4, 32},
                               {"Sse3", 21, 6, 128}};
    for (const Steps* steps : usableSteps())
        for (const TopLevel& level : levels)
        {
            if (std::string(level.build) != steps->name)
                continue;
            const int c = level.c;
            // Order 17 with v = 4 gives 16 rows of d = 8192 values.
            const int64_t n = int64_t(1) << c, rows = int64_t(1) << level.v, d = n / rows;
            NamedRecord record(*steps, c);
            const std::vector<float> z = randomSignal(2 * int(n), 3u + unsigned(c));
            for (bool inverse : {false, true})
            {
                std::vector<float> whole(z.size());
                (inverse ? steps->inverse : steps->forward)(record.spec, z.data(), whole.data(), c,
                                                            record.workArea());

                auto data = alignedCopy(bitReversed(z, c));
                // The leaves and the chunks can share this area because the leaves have finished
                // before the first gather.
                float* work = record.workArea();
                // After bit reversal each row is a contiguous sub-transform, so the leaves run one
                // after another. They get format 0 because the column passes read block-split
                // groups.
                for (int64_t r = 0; r < rows; ++r)
                    (inverse ? steps->leafInverse : steps->leafForward)(
                        data->floats() + 2 * r * d, d, record.spec->radixTwiddles, work, 0);
                // Set once for all chunks and not rewound between them: the table holds the
                // twiddles in the order in which chunks and passes consume them.
                const float* twiddles = record.spec->levelTwiddles[0];
                for (int64_t col0 = 0; col0 < d; col0 += level.columns)
                {
                    // Columns per chunk are a multiple of the vector width, so the address falls
                    // on the start of a block-split group.
                    float* at = data->floats() + 2 * col0;
                    steps->gather(at, work, d, rows, level.columns);
                    // After the gather the work area holds one sub-block per row, each as long as
                    // the chunk is wide. A pass divides the number of sub-blocks by its radix and
                    // multiplies their length by it.
                    int64_t groups = rows, span = level.columns;
                    for (int remaining = level.v; remaining > 0;)
                    {
                        // V = 4 runs as 4, 4 and V = 6 as 4, 4, 4, while V = 8 runs as 8, 8, 4.
                        // The order matters, since both the table layout and the rounding follow
                        // it.
                        const bool four = remaining == 2 || remaining == 4 || remaining == 6;
                        const int radix = four ? 4 : 8;
                        // Divided before the call, because a pass expects the number of groups it
                        // produces, not the number of sub-blocks it reads.
                        groups /= radix;
                        const ColumnPass pass =
                            four ? (inverse ? steps->radix4Inverse : steps->radix4Forward)
                                 : (inverse ? steps->radix8Inverse : steps->radix8Forward);
                        pass(work, work, int32_t(span), int32_t(groups), twiddles);
                        // Floats read by a pass: three twiddles per column for radix 4, seven for
                        // radix 8, and two for half the columns in a closing radix 4. With 16 rows
                        // of 32 columns that is 6 x 32 + 2 x 128 = 448 floats per chunk.
                        twiddles += (four ? (groups == 1 ? 2 : 6) : 14) * span;
                        span *= radix;
                        remaining -= four ? 2 : 3;
                    }
                    // With a last argument of 1 the chunk goes back as interleaved pairs, so the
                    // data can be compared with the driver's output without conversion.
                    steps->scatter(at, work, d, rows, level.columns, 1);
                }
                EXPECT_TRUE(bitIdentical(contents(*data, z.size()), whole))
                    << steps->name << " " << c << " inverse " << inverse;
                // (2^(V-1) - 1) d complex twiddles in all.
                EXPECT_EQ(twiddles, record.spec->levelTwiddles[0] + (n - 2 * d))
                    << "the passes read the level's whole table";
            }
        }
}

TEST(SimdFftBlockedSteps, avxLeafTransformIsTheDftInEitherFormatAndAtAnyAlignment)
{
    const Steps* steps = nullptr;
    for (const Steps* s : usableSteps())
        if (std::string(s->name) == "Avx")
            steps = s;
    ASSERT_NE(steps, nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    // Order 19 splits into 16 rows, which leaves 2^15 values per leaf. radixTwiddles is made for
    // that length, so d below has to agree with it.
    NamedRecord record(*steps, 19); // leaves of 2^15 values
    const int64_t d = int64_t(1) << 15;
    const std::vector<float> z = randomSignal(2 * int(d), 15u);
    for (bool inverse : {false, true})
    {
        const Leaf leaf = inverse ? steps->leafInverse : steps->leafForward;
        auto aligned = alignedCopy(bitReversed(z, 15));
        leaf(aligned->floats(), d, record.spec->radixTwiddles, record.workArea(), 1);
        const std::vector<float> pairs = contents(*aligned, z.size());
        // The bound is again indexed by real order, so 2^15 complex values use 16.
        EXPECT_LT(relativeError(pairs, complexDft(z, inverse)), accuracyBound(16)) << inverse;

        auto blocks = alignedCopy(bitReversed(z, 15));
        // The same input is run with format 0. Once regrouped it must match bit for bit, so the
        // format may change the layout but not the arithmetic.
        leaf(blocks->floats(), d, record.spec->radixTwiddles, record.workArea(), 0);
        EXPECT_TRUE(bitIdentical(interleaved(blocks->floats(), d, 8), pairs)) << inverse;

        // Eight bytes off a vector boundary: the stages run in the work area.
        const std::vector<float> reversed = bitReversed(z, 15);
        // alignedCopy would put the data back on a 32-byte boundary, so this block is made with an
        // offset and filled by hand.
        GuardedBlock off(reversed.size() * sizeof(float), 8);
        std::memcpy(off.data(), reversed.data(), reversed.size() * sizeof(float));
        leaf(off.floats(), d, record.spec->radixTwiddles, record.workArea(), 1);
        // Rounding must not depend on where the caller's buffer lies, hence the bitwise comparison
        // with the aligned run.
        EXPECT_TRUE(bitIdentical(contents(off, z.size()), pairs)) << inverse;
        EXPECT_TRUE(off.guardsIntact() && record.guardsIntact()) << inverse;
    }
}

// -------------------------------------------------------- column passes

/** One column-pass family: its members in the three builds. */
struct ColumnFamily
{
    const char* name;
    int radix;
    bool inverse;
    // A pointer to member, so that one table of families serves each build: it is applied to a
    // Steps object to get that build's routine.
    ColumnPass Steps::*member;
};

const ColumnFamily columnFamilies[] = {
    {"radix 4 forward", 4, false, &Steps::radix4Forward},
    {"radix 8 forward", 8, false, &Steps::radix8Forward},
    {"radix 4 inverse", 4, true, &Steps::radix4Inverse},
    {"radix 8 inverse", 8, true, &Steps::radix8Inverse},
};

/** The DFT of x (sign -1 forward, +1 inverse) in double precision, directly. */
std::vector<std::complex<double>> directTransform(const std::vector<std::complex<double>>& x,
                                                  bool inverse)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum = 0.0;
        // The product k t is reduced modulo n to keep the angle within one turn, where the sine
        // and cosine lose least. For n = 64 and k = t = 63, 3969 becomes 1.
        for (size_t t = 0; t < n; ++t)
            sum += x[t] *
                   std::polar(1.0, (inverse ? 2.0 : -2.0) * M_PI * double((k * t) % n) / double(n));
        out[k] = sum;
    }
    return out;
}

/** The twiddles e^(-2 pi i p k / (R o)) of a pass over span o: every column
    block of width values with p = 1 .. R-1, or, for the reduced form, the
    first half of the columns with p = 1, 2. */
std::vector<float> columnTwiddles(int radix, int span, int width, bool reduced)
{
    std::vector<float> table;
    // The full form holds 2 (R - 1) span floats and the reduced one 2 span, the same amounts by
    // which the composition test advances its pointer.
    const int columns = reduced ? span / 2 : span;
    const int last = reduced ? 2 : radix - 1;
    // The loop order is the memory layout: for a block of width columns the powers p follow one
    // another, each as a group of cosines and then a group of sines. The table therefore differs
    // between vector widths.
    for (int k0 = 0; k0 < columns; k0 += width)
        for (int p = 1; p <= last; ++p)
        {
            for (int e = 0; e < width; ++e)
                table.push_back(float(std::cos(2.0 * M_PI * p * (k0 + e) / (radix * span))));
            // The negated sine makes these the forward twiddles. Inverse passes are handed the
            // same table and have to conjugate it themselves.
            for (int e = 0; e < width; ++e)
                table.push_back(float(-std::sin(2.0 * M_PI * p * (k0 + e) / (radix * span))));
        }
    return table;
}

TEST(SimdFftBlockedSteps, columnPassesCombineBitReversedSubTransformsIntoTheWholeOne)
{
    // (span, groups): one group takes the reduced table in radix 4; several
    // groups share one full table; no group leaves the data alone.
    const struct
    {
        int span, groups;
    } cases[] = {{16, 1}, {32, 1}, {16, 3}, {64, 2}, {16, 0}};
    for (const ColumnFamily& family : columnFamilies)
        for (const auto& shape : cases)
        {
            const int radix = family.radix, span = shape.span, groups = shape.groups;
            const int length = radix * span;
            const int bits = radix == 4 ? 2 : 3;
            // Finds log2 of the length for the accuracy bound: radix 4 over span 16 is 64 values,
            // order 6.
            int order = 0;
            while ((1 << order) < length)
                ++order;
            const bool reduced = radix == 4 && groups == 1;
            std::vector<std::vector<float>> bySse; // the SSE members' results
            for (const Steps* steps : usableSteps())
            {
                const int w = steps->width;
                const std::vector<float> table = columnTwiddles(radix, span, w, reduced);
                auto twiddles = alignedCopy(table);
                // Group u: sub-block rev(p) holds the span-point transform of
                // x[R m + p] of its own signal x.
                std::vector<std::vector<std::complex<double>>> signals;
                // For zero groups one group is still filled, so that there is data the pass could
                // wrongly change.
                std::vector<float> blocks(2 * size_t(length) * size_t(std::max(groups, 1)));
                for (int u = 0; u < std::max(groups, 1); ++u)
                {
                    // The seed depends on the group alone, so the builds see the same signals and
                    // the two SSE results can be compared bit for bit.
                    const std::vector<float> raw = randomSignal(2 * length, 50u + unsigned(u));
                    std::vector<std::complex<double>> x(static_cast<size_t>(length));
                    for (int t = 0; t < length; ++t)
                        x[size_t(t)] = {raw[2 * size_t(t)], raw[2 * size_t(t) + 1]};
                    signals.push_back(x);
                    for (int p = 0; p < radix; ++p)
                    {
                        std::vector<std::complex<double>> part(static_cast<size_t>(span));
                        for (int m = 0; m < span; ++m)
                            part[size_t(m)] = x[size_t(radix * m + p)];
                        const auto sub = directTransform(part, family.inverse);
                        // For radix 8 the sub-transform of residue p = 1 goes to sub-block 4 and
                        // that of p = 3 to sub-block 6. This is the order that bit-reversed input
                        // leaves behind.
                        const int64_t base = int64_t(u) * length + reverseBits(p, bits) * span;
                        for (int k = 0; k < span; ++k)
                        {
                            const int64_t i = base + k;
                            // The inverse of the mapping in interleaved(): with width 8, value 19
                            // goes to float 35 and its imaginary part to 43.
                            const int64_t at = (i / w) * 2 * w + i % w;
                            blocks[size_t(at)] = float(sub[size_t(k)].real());
                            blocks[size_t(at + w)] = float(sub[size_t(k)].imag());
                        }
                    }
                }
                auto data = alignedCopy(blocks);
                (steps->*family.member)(data->floats(), data->floats(), span, groups,
                                        twiddles->floats());
                const std::vector<float> got = contents(*data, blocks.size());
                EXPECT_TRUE(data->guardsIntact()) << steps->name << " " << family.name;
                if (groups == 0)
                {
                    EXPECT_TRUE(bitIdentical(got, blocks)) << steps->name << " " << family.name;
                    // Nothing was transformed, so there is no DFT to check, and the result stays
                    // out of the SSE comparison.
                    continue;
                }
                for (int u = 0; u < groups; ++u)
                {
                    const auto want = directTransform(signals[size_t(u)], family.inverse);
                    std::vector<double> wantPairs;
                    for (const auto& v : want)
                    {
                        wantPairs.push_back(v.real());
                        wantPairs.push_back(v.imag());
                    }
                    // Groups follow one another without gaps, and their length is a multiple of
                    // the width, so each starts on a group boundary of the split format.
                    const std::vector<float> gotPairs =
                        interleaved(got.data() + 2 * int64_t(u) * length, length, w);
                    EXPECT_LT(relativeError(gotPairs, wantPairs), accuracyBound(order))
                        << steps->name << " " << family.name << " span " << span << " group " << u;
                }
                // Width 4 picks out the two SSE builds. The AVX result has another layout and is
                // checked against the DFT alone.
                if (w == 4)
                    bySse.push_back(got);
            }
            // Holds when both SSE builds ran and the shape had groups to transform.
            if (bySse.size() == 2)
            {
                EXPECT_TRUE(bitIdentical(bySse[0], bySse[1]))
                    << family.name << " span " << span << ": the SSE builds differ";
            }
        }
}

TEST(SimdFftBlockedSteps, radixEightPassesTurnByTheFloatNearestTheRootOfOneHalf)
{
    // Y_1 = 1 in column 0, every other input 0: X_1 = e^(-i pi/4) (inverse
    // e^(+i pi/4)) and X_3 = e^(-3i pi/4), each part exactly the constant.
    const uint32_t nearest = 0x3F3504F3;
    for (const Steps* steps : usableSteps())
        for (bool inverse : {false, true})
        {
            const int w = steps->width;
            // With a span of one vector, the radix-8 block has 8 w values, or 16 w floats.
            std::vector<float> blocks(16 * size_t(w), 0.0f);
            blocks[size_t(4 * 2 * w)] = 1.0f; // sub-block rev(1) = 4, column 0
            auto data = alignedCopy(blocks);
            // The twiddles of column 0 are all 1, so the outputs read below show the butterfly's
            // own constant and no table rounding.
            auto twiddles = alignedCopy(columnTwiddles(8, w, w, false));
            (inverse ? steps->radix8Inverse : steps->radix8Forward)(data->floats(), data->floats(),
                                                                    w, 1, twiddles->floats());
            const float* x = data->floats();
            // Output X_j in column 0 has its real part at float 2 j w and its imaginary part w
            // later: for j = 3 those are 6 w and 7 w.
            const float parts[4] = {x[2 * w], x[3 * w], x[6 * w], x[7 * w]}; // X_1, X_3
            const float signs[4] = {1.0f, inverse ? 1.0f : -1.0f, -1.0f, inverse ? 1.0f : -1.0f};
            for (int i = 0; i < 4; ++i)
            {
                // The sign is removed so that one bit pattern fits the four parts. The signs are
                // checked separately, because a wrong rotation direction would keep the
                // magnitudes.
                const float magnitude = std::fabs(parts[i]);
                uint32_t bits = 0;
                // The bits are compared rather than the values within a tolerance, so a constant
                // one float step off is caught.
                std::memcpy(&bits, &magnitude, sizeof bits);
                EXPECT_EQ(bits, nearest) << steps->name << " inverse " << inverse << " part " << i;
                EXPECT_EQ(std::signbit(parts[i]), signs[i] < 0) << steps->name << " part " << i;
            }
        }
}
} // namespace
