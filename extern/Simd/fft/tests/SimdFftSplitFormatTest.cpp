// The transforms of split data, the SSE4.1 build's four-column transform and
// radix-8 combining pass, and the scalar radix-2 stages: each against the
// interleaved radix transform of its build bit for bit, and against FFTW's
// double transform within a stated tolerance.

#include "FftLibraryRoutines.h"
#include "FftSharedTables.h"
#include "SimdFftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace simdffttest;

namespace
{
using Radix = void (*)(const float*, float*, uint64_t, const float*, const int32_t*, float*);
using SplitRadix = void (*)(const float*, const float*, float*, float*, int, const float*,
                            const int32_t*, float*);
using SplitCore = void (*)(float*, float*, uint64_t, const float*, float*);
using Twiddles = float* (*)(int, const float*, int, float*);

// One row of the build table. The two-entry arrays are indexed by a bool, so entry 0 must stay the
// forward function and entry 1 the inverse: build.split[inverse] relies on that order.
struct SplitBuild
{
    const char* name;
    Radix radix[2]; // forward, inverse
    SplitRadix split[2];
    SplitCore core[2];
    Twiddles twiddles;
    // Orders are base-2 logarithms of the point count, so 7 stands for 128 points. The tests loop
    // from one of the three lower limits, and those against the radix transform go up to largest.
    int smallestRadix, smallestSplit, smallestCore, largest; // complex orders
};

// Parameterised tests and sse41() share this list. It is built on the first call and then kept, so
// pointers and references into it stay valid.
const std::vector<SplitBuild>& splitBuilds()
{
    static const std::vector<SplitBuild> all = []
    {
        // The AVX split cores take the count as int, so lambdas without captures adapt them to
        // SplitCore, to which they convert as plain function pointers. Positions matter in these
        // rows: the last four numbers fill smallestRadix, smallestSplit, smallestCore and largest.
        const std::vector<SplitBuild> every = {
            {"Avx",
             {fftRadixForwardAvx, fftRadixInverseAvx},
             {fftRadixSplitForwardAvx, fftRadixSplitInverseAvx},
             {[](float* re, float* im, uint64_t n, const float* tw, float* work)
              { fftRadixSplitCoreForwardAvx(re, im, int(n), tw, work); },
              [](float* re, float* im, uint64_t n, const float* tw, float* work)
              { fftRadixSplitCoreInverseAvx(re, im, int(n), tw, work); }},
             buildRadixTwiddlesAvx,
             7,
             7,
             7,
             18},
            {"Sse41",
             {fftRadixForwardSse41, fftRadixInverseSse41},
             {fftRadixSplitForwardSse41, fftRadixSplitInverseSse41},
             {fftBlockKernelSplitForwardSse41, fftBlockKernelSplitInverseSse41},
             buildRadixTwiddlesSse41,
             4,
             3,
             6,
             17},
            {"Sse3",
             {fftRadixForwardSse3, fftRadixInverseSse3},
             {fftRadixSplitForwardSse3, fftRadixSplitInverseSse3},
             {fftBlockKernelSplitForwardSse3, fftBlockKernelSplitInverseSse3},
             buildRadixTwiddlesSse3,
             4,
             3,
             6,
             15},
        };
        std::vector<SplitBuild> usable;
        // A row whose name findBuild does not find is dropped, so its functions are never called
        // through this list.
        for (const SplitBuild& b : every)
            if (findBuild(b.name) != nullptr)
                usable.push_back(b);
        return usable;
    }();
    return all;
}

// This must be at least as large as any order the twiddles are built for. The largest here is 18,
// so each needed angle falls on an entry of the table.
constexpr int sineOrder = 20;

/** The quarter-wave sine table of order 20, rounded once from double. */
const std::vector<float>& sines()
{
    static const std::vector<float> table = []
    {
        const int n = 1 << sineOrder;
        // The extra entry holds the end of the quarter wave: with n = 1048576 there are 262145
        // entries, from sin 0 = 0 to the sine of a right angle = 1.
        std::vector<float> t(n / 4 + 1);
        for (int k = 0; k <= n / 4; ++k)
            t[k] = static_cast<float>(std::sin(2.0 * M_PI * k / n));
        return t;
    }();
    return table;
}

/** Radix twiddles (32-byte aligned) and bit-reversal table of 2^c points
    for one build. */
struct Tables
{
    // For c = 6 this allocates 4 * 64 + 64 = 320 floats and 64 / 4 + 16 = 32 integers. The spare
    // floats leave room for the alignment step, which skips at most 7. Use an object where it was
    // built: a copy's new buffer may need another skip, and tw() would then miss the first
    // twiddle.
    Tables(const SplitBuild& build, int c)
        : twiddles(4 * (size_t(1) << c) + 64), bitReverse((size_t(1) << c) / 4 + 16)
    {
        build.twiddles(c, sines().data(), sineOrder, alignedTwiddles());
        orvale::simd::fft::buildBitReverseTable(c, bitReverse.data());
    }
    // The cast is harmless because alignedTwiddles() only computes an address and changes no
    // member.
    const float* tw() const { return const_cast<Tables*>(this)->alignedTwiddles(); }
    float* alignedTwiddles()
    {
        // The distance to the next multiple of 32 bytes, counted in floats. An address with
        // remainder 16 gives 16 / 4 = 4 floats; remainder 0 gives 32, which the outer modulo turns
        // into 0, so an aligned buffer skips nothing.
        const auto p = reinterpret_cast<std::uintptr_t>(twiddles.data());
        return twiddles.data() + ((32 - p % 32) % 32) / 4;
    }
    std::vector<float> twiddles;
    std::vector<int32_t> bitReverse;
};

// The count is narrowed to int, so it must fit one. Callers pass different seeds for real and
// imaginary parts, so that swapping the two arrays would change the result.
std::vector<float> randomFloats(size_t n, unsigned seed)
{
    return fftreference::randomSignal(static_cast<int>(n), seed);
}

/** A work buffer of 8 bytes a value, 32-byte aligned. */
struct Work
{
    explicit Work(size_t values) : block(8 * values) {}
    float* get() { return block.floats(); }
    GuardedBlock block;
};

/** Interleaved pairs through the build's radix transform. */
std::vector<float> radixOf(const SplitBuild& build, const Tables& t, bool inverse,
                           const std::vector<float>& pairs)
{
    // Each complex value takes two floats, so pairs must have an even length, and half of it must
    // be the point count the tables were built for.
    const size_t n = pairs.size() / 2;
    std::vector<float> out(pairs.size());
    Work work(n);
    build.radix[inverse](pairs.data(), out.data(), n, t.tw(), t.bitReverse.data(), work.get());
    return out;
}

// Brings split results into the layout of radixOf and referenceDft, so one comparison covers both
// parts.
std::vector<float> interleave(const float* re, const float* im, size_t n)
{
    std::vector<float> pairs(2 * n);
    for (size_t k = 0; k < n; ++k)
    {
        pairs[2 * k] = re[k];
        pairs[2 * k + 1] = im[k];
    }
    return pairs;
}

// Bit b moves to bit bits - 1 - b, so with three bits 6 (110) becomes 3 (011). Bits of v above the
// given width are dropped, and a width of 0 gives 0, which the radix-2 test needs for runs of one
// value.
size_t reverseBits(size_t v, int bits)
{
    size_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
}

/** The unnormalised complex DFT of interleaved pairs in double precision. */
std::vector<double> referenceDft(const std::vector<float>& pairs, bool inverse)
{
    const int n = static_cast<int>(pairs.size() / 2);
    std::vector<fftw_complex> in(n), out(n);
    for (int k = 0; k < n; ++k)
    {
        in[k][0] = pairs[2 * k];
        in[k][1] = pairs[2 * k + 1];
    }
    // The input is filled before planning, which works because FFTW_ESTIMATE leaves the arrays
    // alone; a measuring flag could overwrite them. FFTW scales neither direction, so an inverse
    // after a forward transform gives n times the input.
    fftw_plan plan = fftw_plan_dft_1d(n, in.data(), out.data(),
                                      inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> result(2 * n);
    for (int k = 0; k < n; ++k)
    {
        result[2 * k] = out[k][0];
        result[2 * k + 1] = out[k][1];
    }
    return result;
}

// Each test of this suite runs once for each row that splitBuilds() keeps, and GetParam() returns
// that row.
class SplitFormat : public testing::TestWithParam<SplitBuild>
{
};

// The build name becomes the last part of the test name. GoogleTest needs such names to be unique
// and made of letters, digits or underscores.
std::string splitName(const testing::TestParamInfo<SplitBuild>& info)
{
    return info.param.name;
}

TEST_P(SplitFormat, splitRadixGivesTheInterleavedRadixBitsAtEveryAlignmentAndInPlace)
{
    const SplitBuild& build = GetParam();
    // The loop starts at smallestRadix, not smallestSplit, because the expected bits come from the
    // radix transform. For Sse41 that leaves out order 3, which the double-precision test below
    // covers.
    for (int c = build.smallestRadix; c <= build.largest; ++c)
    {
        const size_t n = size_t(1) << c;
        const Tables tables(build, c);
        const std::vector<float> re = randomFloats(n, 10u + c), im = randomFloats(n, 50u + c);
        for (const bool inverse : {false, true})
        {
            // The expected bits are computed once for each direction, and all offsets must
            // reproduce them: alignment may select another load or store, but not another result.
            const std::vector<float> want =
                radixOf(build, tables, inverse, interleave(re.data(), im.data(), n));
            for (const int offset : {0, 4, 8, 12})
            {
                GuardedBlock srcRe(4 * n, offset), srcIm(4 * n, offset);
                // The imaginary destination gets a different offset from the real one: 0 goes with
                // 4, and 12 wraps round to 0. A routine that checked the alignment of just one
                // array would be exposed.
                GuardedBlock dstRe(4 * n, offset), dstIm(4 * n, (offset + 4) % 16);
                std::memcpy(srcRe.data(), re.data(), 4 * n);
                std::memcpy(srcIm.data(), im.data(), 4 * n);
                Work work(n);
                // This call must leave its sources as they were, because the in-place call below
                // reads them again. A changed source would show up there as a mismatch.
                build.split[inverse](srcRe.floats(), srcIm.floats(), dstRe.floats(), dstIm.floats(),
                                     int(n), tables.tw(), tables.bitReverse.data(), work.get());
                EXPECT_TRUE(bitIdentical(interleave(dstRe.floats(), dstIm.floats(), n), want))
                    << "n " << n << " inverse " << inverse << " offset " << offset;
                EXPECT_TRUE(dstRe.guardsIntact() && dstIm.guardsIntact()) << n;

                // In place: the destination arrays are the source arrays.
                build.split[inverse](srcRe.floats(), srcIm.floats(), srcRe.floats(), srcIm.floats(),
                                     int(n), tables.tw(), tables.bitReverse.data(), work.get());
                EXPECT_TRUE(bitIdentical(interleave(srcRe.floats(), srcIm.floats(), n), want))
                    << "in place, n " << n << " inverse " << inverse << " offset " << offset;
            }
        }
    }
}

TEST_P(SplitFormat, splitBlockKernelOnBitReversedInputGivesTheRadixBitsOfNaturalOrder)
{
    // Unlike the split transform, the core takes no bit-reversal table and works in place, so the
    // test does the reordering itself.
    const SplitBuild& build = GetParam();
    for (int c = build.smallestCore; c <= build.largest; ++c)
    {
        const size_t n = size_t(1) << c;
        const Tables tables(build, c);
        const std::vector<float> re = randomFloats(n, 90u + c), im = randomFloats(n, 130u + c);
        for (const bool inverse : {false, true})
        {
            const std::vector<float> want =
                radixOf(build, tables, inverse, interleave(re.data(), im.data(), n));
            for (const int offset : {0, 4, 8})
            {
                // The blocks are made and filled anew for each offset because the core overwrites
                // its input with the result.
                GuardedBlock a(4 * n, offset), b(4 * n, offset);
                for (size_t p = 0; p < n; ++p)
                {
                    // Position p receives the value whose index is p with its bits reversed. With
                    // 64 points, position 1 takes value 32 and position 32 takes value 1.
                    a.floats()[p] = re[reverseBits(p, c)];
                    b.floats()[p] = im[reverseBits(p, c)];
                }
                Work work(n);
                build.core[inverse](a.floats(), b.floats(), n, tables.tw(), work.get());
                EXPECT_TRUE(bitIdentical(interleave(a.floats(), b.floats(), n), want))
                    << "n " << n << " inverse " << inverse << " offset " << offset;
                EXPECT_TRUE(a.guardsIntact() && b.guardsIntact()) << n;
            }
        }
    }
}

TEST_P(SplitFormat, smallestSplitSizesMatchTheDoublePrecisionTransform)
{
    const SplitBuild& build = GetParam();
    // Three orders from the smallest one up: 8, 16 and 32 points for the SSE builds, 128, 256 and
    // 512 for AVX. FFTW is the reference here, so no radix transform of the same size is needed.
    for (int c = build.smallestSplit; c <= build.smallestSplit + 2; ++c)
    {
        const size_t n = size_t(1) << c;
        const Tables tables(build, c);
        const std::vector<float> re = randomFloats(n, 7u + c), im = randomFloats(n, 17u + c);
        for (const bool inverse : {false, true})
        {
            std::vector<float> outRe(n), outIm(n);
            Work work(n);
            build.split[inverse](re.data(), im.data(), outRe.data(), outIm.data(), int(n),
                                 tables.tw(), tables.bitReverse.data(), work.get());
            const std::vector<float> pairs = interleave(re.data(), im.data(), n);
            EXPECT_LT(fftreference::relativeError(interleave(outRe.data(), outIm.data(), n),
                                                  referenceDft(pairs, inverse)),
                      1e-6)
                << "n " << n << " inverse " << inverse;
        }
    }
}

TEST_P(SplitFormat, impulseGivesOnesAndTheRoundTripGivesNTimesTheInput)
{
    const SplitBuild& build = GetParam();
    // One order above the smallest core, so 128 points for the SSE builds and 256 for AVX.
    const int c = build.smallestCore + 1;
    const size_t n = size_t(1) << c;
    const Tables tables(build, c);
    std::vector<float> re(n, 0.0f), im(n, 0.0f);
    // With a single 1 at index 0, each output is that value times a twiddle of angle zero, so the
    // result is exactly 1 + 0i everywhere and can be compared without a tolerance. A negative zero
    // also passes, since it compares equal to zero.
    re[0] = 1.0f;
    Work work(n);
    build.split[0](re.data(), im.data(), re.data(), im.data(), int(n), tables.tw(),
                   tables.bitReverse.data(), work.get());
    EXPECT_EQ(re, std::vector<float>(n, 1.0f));
    EXPECT_EQ(im, std::vector<float>(n, 0.0f));

    const std::vector<float> xr = randomFloats(n, 3), xi = randomFloats(n, 4);
    std::vector<float> yr(n), yi(n);
    build.split[0](xr.data(), xi.data(), yr.data(), yi.data(), int(n), tables.tw(),
                   tables.bitReverse.data(), work.get());
    // The inverse runs in place on the forward result. Neither direction divides by n, so with 128
    // points an input of 0.5 should come back close to 64.
    build.split[1](yr.data(), yi.data(), yr.data(), yi.data(), int(n), tables.tw(),
                   tables.bitReverse.data(), work.get());
    std::vector<double> want(2 * n);
    for (size_t k = 0; k < n; ++k)
    {
        want[2 * k] = double(n) * xr[k];
        want[2 * k + 1] = double(n) * xi[k];
    }
    EXPECT_LT(fftreference::relativeError(interleave(yr.data(), yi.data(), n), want),
              accuracyBound(c + 1));
}

INSTANTIATE_TEST_SUITE_P(Builds, SplitFormat, testing::ValuesIn(splitBuilds()), splitName);

/** The SSE4.1 build, when the processor runs it. */
const SplitBuild* sse41()
{
    // The name is compared as a string, since comparing two char pointers would compare addresses.
    // The result points into the static list and is null when the build was dropped, so callers
    // test it first.
    for (const SplitBuild& b : splitBuilds())
        if (std::string(b.name) == "Sse41")
            return &b;
    return nullptr;
}

/** Four-value blocks (four real parts, four imaginary parts) to pairs. */
std::vector<float> pairsOfBlocks(const float* blocks, size_t n)
{
    // Value k lies in block k / 4, which takes eight floats. For k = 5 the real part is at 8 + 1 =
    // 9 and the imaginary part at 8 + 4 + 1 = 13. n should be a multiple of 4, as the source is
    // made of full blocks.
    std::vector<float> pairs(2 * n);
    for (size_t k = 0; k < n; ++k)
    {
        pairs[2 * k] = blocks[8 * (k / 4) + k % 4];
        pairs[2 * k + 1] = blocks[8 * (k / 4) + 4 + k % 4];
    }
    return pairs;
}

// Eight interleaved subsequences of cols points are transformed in two calls of four, then the
// radix-8 pass joins them. The result must equal one radix transform of all 8 * cols points.
TEST(FourColumnAndCombine, twoColumnCallsAndTheCombiningPassGiveTheSse41RadixBits)
{
    const SplitBuild* build = sse41();
    ASSERT_FALSE(build == nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    for (const int c : {6, 7, 8})
    {
        const size_t cols = size_t(1) << c, n = 8 * cols;
        // The column transforms need tables for cols points. The reference and the combining pass
        // need those for 8 * cols points, which is three orders more.
        const Tables small(*build, c), whole(*build, c + 3);
        // The combining pass reads 14 floats for each of its cols positions, and this steps back
        // that far from float 2 * (n - 4). With cols = 64 and n = 512 the records start at 1016 -
        // 896 = 120.
        const float* records = whole.tw() + 2 * (n - 4) - 14 * cols;
        const std::vector<float> pairs = randomFloats(2 * n, 300u + c);
        std::vector<float> re(n), im(n);
        for (size_t k = 0; k < n; ++k)
        {
            re[k] = pairs[2 * k];
            im[k] = pairs[2 * k + 1];
        }
        for (const bool inverse : {false, true})
        {
            const std::vector<float> want = radixOf(*build, whole, inverse, pairs);
            const auto fourColumn = inverse ? fftFourColumnInverseSse41 : fftFourColumnForwardSse41;
            const auto fourSplit =
                inverse ? fftFourColumnSplitInverseSse41 : fftFourColumnSplitForwardSse41;
            const auto combine =
                inverse ? fftRadix8CombineInverseSse41 : fftRadix8CombineForwardSse41;
            const auto combineSplit =
                inverse ? fftRadix8CombineSplitInverseSse41 : fftRadix8CombineSplitForwardSse41;

            // Interleaved: columns 0-3 and 4-7 (pointers four values on).
            GuardedBlock columns(8 * n);
            // Room for four columns of cols complex values, which is 8 * cols floats.
            Work work(4 * cols);
            fourColumn(pairs.data(), columns.floats(), cols, small.tw(), small.bitReverse.data(),
                       work.get());
            // Eight floats on in the source are four complex values, so this call starts at column
            // 4. Its output goes behind the first four columns, which fill 8 * cols floats.
            fourColumn(pairs.data() + 8, columns.floats() + 8 * cols, cols, small.tw(),
                       small.bitReverse.data(), work.get());
            std::vector<float> out(2 * n);
            combine(columns.floats(), out.data(), cols, int64_t(cols), records);
            EXPECT_TRUE(bitIdentical(out, want))
                << "interleaved, n " << n << " inverse " << inverse;

            // Split: the same columns from split rows, into split arrays.
            GuardedBlock splitColumns(8 * n);
            fourSplit(re.data(), im.data(), splitColumns.floats(), cols, small.tw(),
                      small.bitReverse.data());
            // Four floats suffice here, because each split array holds one float for a value. The
            // destination still moves by 8 * cols, as the output has the same block layout as in
            // the interleaved case.
            fourSplit(re.data() + 4, im.data() + 4, splitColumns.floats() + 8 * cols, cols,
                      small.tw(), small.bitReverse.data());
            // The two column routines must agree byte for byte, so here even the sign of a zero
            // counts.
            EXPECT_EQ(std::memcmp(splitColumns.floats(), columns.floats(), 8 * n), 0) << n;
            std::vector<float> outRe(n), outIm(n);
            combineSplit(splitColumns.floats(), outRe.data(), outIm.data(), cols, int(cols),
                         records);
            EXPECT_TRUE(bitIdentical(interleave(outRe.data(), outIm.data(), n), want))
                << "split, n " << n << " inverse " << inverse;
        }
    }
}

TEST(FourColumnAndCombine, fourColumnUsesAnAlignedDestinationAsWorkAreaAndAnyOtherAlignment)
{
    const SplitBuild* build = sse41();
    ASSERT_FALSE(build == nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const int c = 6;
    const size_t cols = size_t(1) << c, n = 8 * cols;
    const Tables small(*build, c);
    const std::vector<float> pairs = randomFloats(2 * n, 77);

    // Bytes: 4 for a float, times 2 parts, 4 columns and cols points, so 2048 for 64 points.
    GuardedBlock aligned(4 * 2 * 4 * cols);
    Work work(4 * cols);
    // A marker value fills the whole work buffer. If the routine uses the aligned destination as
    // its work area, all of these floats survive the call.
    for (size_t i = 0; i < 8 * cols; ++i)
        work.get()[i] = -3.5f;
    fftFourColumnForwardSse41(pairs.data(), aligned.floats(), cols, small.tw(),
                              small.bitReverse.data(), work.get());
    for (size_t i = 0; i < 8 * cols; ++i)
        ASSERT_EQ(work.get()[i], -3.5f) << "the work buffer was touched at " << i;
    // Copied out because the impulse check further down writes into the same block.
    std::vector<float> want(aligned.floats(), aligned.floats() + 8 * cols);

    for (const int offset : {4, 8})
    {
        // Source and destination are both shifted, so neither has the alignment of the first call,
        // yet the output must have the same bytes.
        GuardedBlock shifted(4 * 2 * 4 * cols, offset), source(4 * 2 * n, offset);
        std::memcpy(source.data(), pairs.data(), 8 * n);
        fftFourColumnForwardSse41(source.floats(), shifted.floats(), cols, small.tw(),
                                  small.bitReverse.data(), work.get());
        EXPECT_EQ(std::memcmp(shifted.floats(), want.data(), 4 * want.size()), 0) << offset;
        EXPECT_TRUE(shifted.guardsIntact()) << offset;
    }

    // An impulse: column 0 is all ones, the other three columns are zero.
    std::vector<float> impulse(2 * n, 0.0f);
    // The 1 is the first point of column 0. Only four of the eight columns are computed here, and
    // the other three hold nothing but zeros.
    impulse[0] = 1.0f;
    fftFourColumnForwardSse41(impulse.data(), aligned.floats(), cols, small.tw(),
                              small.bitReverse.data(), work.get());
    const std::vector<float> columns = pairsOfBlocks(aligned.floats(), 4 * cols);
    for (size_t k = 0; k < 4 * cols; ++k)
    {
        // Columns lie one after another, cols values each, so k below cols is column 0 and the
        // rest belongs to columns 1 to 3.
        ASSERT_EQ(columns[2 * k], k < cols ? 1.0f : 0.0f) << k;
        ASSERT_EQ(columns[2 * k + 1], 0.0f) << k;
    }
}

TEST(FourColumnAndCombine, combiningPassLeavesItsSourceAndWritesOnlyTheCountedPositions)
{
    const SplitBuild* build = sse41();
    ASSERT_FALSE(build == nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const int c = 6;
    const size_t a = size_t(1) << c, n = 8 * a;
    const Tables whole(*build, c + 3);
    const float* records = whole.tw() + 2 * (n - 4) - 14 * a;
    GuardedBlock source(8 * n);
    // Random blocks serve as well as real column transforms, because the test compares runs of the
    // pass with each other and not with a full transform.
    const std::vector<float> blocks = randomFloats(2 * n, 5);
    std::memcpy(source.data(), blocks.data(), 8 * n);

    GuardedBlock full(8 * n), half(8 * n, 4);
    fftRadix8CombineForwardSse41(source.floats(), full.floats(), a, int64_t(a), records);
    // An unaligned destination once wrote over the real parts of the first
    // sub-transform in the source; the source must stay as it was.
    std::fill(half.floats(), half.floats() + 2 * n, 9.0f);
    // The count is a / 2 while the spacing stays a, so the first 32 of 64 positions should be
    // written in each of the eight output parts. The 9.0 filled in before marks what was left
    // alone.
    fftRadix8CombineForwardSse41(source.floats(), half.floats(), a, int64_t(a / 2), records);
    // Checked after both calls, so it covers the aligned and the shifted destination.
    EXPECT_EQ(std::memcmp(source.data(), blocks.data(), 8 * n), 0);
    for (size_t q = 0; q < 8; ++q)
        for (size_t k = 0; k < a; ++k)
            for (int part = 0; part < 2; ++part)
            {
                // Output part q starts at complex position q * a. For q = 3 and k = 10 that is
                // value 202, at floats 404 and 405, which must match the full run; k = 40 must
                // still hold the marker.
                const size_t at = 2 * (q * a + k) + part;
                if (k < a / 2)
                    ASSERT_EQ(half.floats()[at], full.floats()[at]) << q << " " << k;
                else
                    ASSERT_EQ(half.floats()[at], 9.0f) << q << " " << k;
            }
    EXPECT_TRUE(half.guardsIntact());

    std::vector<float> re(n), im(n);
    // The split form reads the same source with the full count, so its joined output must equal
    // the interleaved full run.
    fftRadix8CombineSplitForwardSse41(source.floats(), re.data(), im.data(), a, int(a), records);
    EXPECT_TRUE(bitIdentical(interleave(re.data(), im.data(), n),
                             std::vector<float>(full.floats(), full.floats() + 2 * n)));
}

TEST(SplitRows, gatherIntoBlocksAndScatterBackRestoreTheRows)
{
    using Gather = void (*)(const float*, const float*, float*, int64_t, int64_t, int);
    using Scatter = void (*)(float*, float*, const float*, int64_t, int64_t, int);
    const std::vector<std::pair<Gather, Scatter>> pairs = {
        {fftGatherSplitRowsSse3, fftScatterSplitRowsSse3},
        {fftGatherSplitRowsSse41, fftScatterSplitRowsSse41}};
    // Rows are 16 values long but start 40 apart, leaving a gap of 24 values that neither
    // direction may mix into the data.
    const int64_t stride = 40, rows = 3, length = 16;
    for (const auto& [gather, scatter] : pairs)
    {
        // The SSE4.1 pair is skipped when that build was dropped from the list.
        if (gather == fftGatherSplitRowsSse41 && sse41() == nullptr)
            continue;
        for (const int offset : {0, 4})
        {
            GuardedBlock re(4 * stride * rows, offset), im(4 * stride * rows, offset);
            const std::vector<float> r = randomFloats(stride * rows, 1),
                                     i = randomFloats(stride * rows, 2);
            std::memcpy(re.data(), r.data(), 4 * r.size());
            std::memcpy(im.data(), i.data(), 4 * i.size());
            // The blocks hold the rows packed without gaps: 3 * 16 complex values of 8 bytes, so
            // 384 bytes.
            GuardedBlock blocks(8 * rows * length);
            gather(re.floats(), im.floats(), blocks.floats(), stride, rows, int(length));
            const std::vector<float> got = pairsOfBlocks(blocks.floats(), rows * length);
            for (int64_t row = 0; row < rows; ++row)
                for (int64_t k = 0; k < length; ++k)
                {
                    // In the blocks rows follow each other at a distance of length, in the source
                    // at a distance of stride. Row 1, value 0 is thus packed value 16 but source
                    // value 40.
                    ASSERT_EQ(got[2 * (row * length + k)], r[row * stride + k]);
                    ASSERT_EQ(got[2 * (row * length + k) + 1], i[row * stride + k]);
                }
            // Starting from zeros makes a write into the gaps visible: index 56, the first one
            // after row 1, must still be 0 after the scatter.
            std::vector<float> backRe(stride * rows, 0.0f), backIm(stride * rows, 0.0f);
            scatter(backRe.data() + 0, backIm.data(), blocks.floats(), stride, rows, int(length));
            for (int64_t row = 0; row < rows; ++row)
                for (int64_t k = 0; k < stride; ++k)
                {
                    const bool inRow = k < length;
                    ASSERT_EQ(backRe[row * stride + k], inRow ? r[row * stride + k] : 0.0f);
                    ASSERT_EQ(backIm[row * stride + k], inRow ? i[row * stride + k] : 0.0f);
                }
        }
    }
}

TEST(Radix2Stages, mergeBitReversedSubTransformsIntoTheWholeTransform)
{
    using Stages = void (*)(float*, int64_t, int64_t, const float*, int, int64_t);
    // The name in build decides whether findBuild lets the two functions run on this machine.
    struct Case
    {
        Stages forward, inverse;
        const char* build;
    };
    const std::vector<Case> cases = {{fftRadix2CombineForward, fftRadix2CombineInverse, "Sse41"},
                                     {fftRadix2PassForwardAvx, fftRadix2PassInverseAvx, "Avx"}};
    for (const Case& kase : cases)
    {
        if (findBuild(kase.build) == nullptr)
            continue;
        // Sizes 8, 64 and 1024, each with runs of 1 and of 4 points already transformed. The
        // stages still to do are those from sub up to n, and each slice value must reach the same
        // result within the tolerance.
        for (const int k : {3, 6, 10})
            for (const int64_t sub : {int64_t(1), int64_t(4)})
                for (const int64_t slice : {int64_t(0), int64_t(2), int64_t(3)})
                    for (const bool inverse : {false, true})
                    {
                        const int64_t n = int64_t(1) << k;
                        // The table has n / 4 pairs of cosine and negated sine, a quarter turn in
                        // all. For n = 8 these are (1, 0) and about (0.7071, -0.7071). The inverse
                        // gets the same table, with the sign of the forward direction.
                        std::vector<float> table(n / 2);
                        for (int64_t t = 0; t < n / 4; ++t)
                        {
                            table[2 * t] = float(std::cos(2.0 * M_PI * t / n));
                            table[2 * t + 1] = float(-std::sin(2.0 * M_PI * t / n));
                        }
                        const std::vector<float> x = randomFloats(2 * n, 11u + k);
                        // Bit-reversed input; each run of sub values transformed.
                        std::vector<float> data(2 * n);
                        for (int64_t g = 0; g < n; g += sub)
                        {
                            std::vector<float> run(2 * sub);
                            for (int64_t j = 0; j < sub; ++j)
                            {
                                // Value m of a run's sequence stands at run
                                // position rev(m) of the bit-reversed input.
                                int bits = 0;
                                // Finds the base-2 logarithm of sub: 0 for a run of 1 and 2 for a
                                // run of 4.
                                while ((int64_t(1) << bits) < sub)
                                    ++bits;
                                // For n = 8, sub = 4 and g = 4, the values j = 0 to 3 come from
                                // x[1], x[3], x[5] and x[7], the odd samples in natural order. For
                                // j = 1 the inner reversal gives 2, and 4 + 2 = 110 reversed is
                                // 011 = 3.
                                const size_t from =
                                    reverseBits(size_t(g) + reverseBits(size_t(j), bits), k);
                                run[2 * j] = x[2 * from];
                                run[2 * j + 1] = x[2 * from + 1];
                            }
                            // For a run of one point the transform changes nothing, so data is
                            // then just the bit-reversed input and the stages do the whole work.
                            const std::vector<double> dft = referenceDft(run, inverse);
                            for (int64_t j = 0; j < 2 * sub; ++j)
                                data[2 * g + j] = float(dft[j]);
                        }
                        (inverse ? kase.inverse : kase.forward)(data.data(), n, sub, table.data(),
                                                                0, slice);
                        // The output is compared in natural order and without scaling. A tolerance
                        // is needed because the runs were rounded from FFTW's doubles and the
                        // reference is in double precision.
                        EXPECT_LT(fftreference::relativeError(data, referenceDft(x, inverse)),
                                  accuracyBound(k + 1))
                            << kase.build << " n " << n << " sub " << sub << " slice " << slice
                            << " inverse " << inverse;
                    }
    }
}
} // namespace
