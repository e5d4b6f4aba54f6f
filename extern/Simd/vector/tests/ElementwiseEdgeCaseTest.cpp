/*
 * Fixes the behaviour of the builds at values and sizes where ordinary random data says little.
 * Tables of special values are repeated and shifted so that each value meets different lanes and
 * paths, and division and square root are checked both at the entry and in the kernels beneath it.
 * The fills and copies are checked byte by byte inside a buffer of filler, with a fake cache probe
 * to steer the large sizes. Tests that alter processor state, the SSE control register or the
 * direction flag, put it back before any check runs.
 */
#include "BuildTable.h"
#include "CacheProbe.h"
#include <OrvTest/GuardedArray.h>
#include <Simd/SimdByteRanges.h>

#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

std::uint32_t bits(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

// Makes values by pattern that are awkward to write as literals, such as a subnormal or a NaN with
// a chosen payload.
float fromBits(std::uint32_t b)
{
    float x;
    std::memcpy(&x, &b, 4);
    return x;
}

// Two NaNs match whatever their sign and payload. Everything else must agree in all bits, so -0
// does not match +0.
bool sameValue(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// The test body becomes the else branch, so it must be one statement or a braced block. A continue
// directly inside that block moves on to the next build.
#define FOR_EACH_BUILD(build)                                                                      \
    for (const ElementwiseBuild& build : elementwiseBuilds)                                        \
        if (!build.supported())                                                                    \
            continue;                                                                              \
        else

// Null with n = 0 breaks both rules at once, and the expected status shows which one is looked at
// first.
TEST(SimdElementwiseEdges, pointersAreCheckedBeforeTheCountAndNothingIsTouched)
{
    FOR_EACH_BUILD(e)
    {
        SCOPED_TRACE(e.name);
        float a[4] = {1, 2, 3, 4};
        const float b[4] = {5, 6, 7, 8};
        struct Case
        {
            const char* name;
            int status;
            int expected;
        };
        // The calls run while this array is built, in the order of its rows, so all statuses exist
        // before the first comparison. The count 536870912 times 4 bytes is 2^31, one more than a
        // signed 32-bit count holds.
        const Case cases[] = {
            {"zero null n 0", e.zero(nullptr, 0), statusNullPointer},
            {"zero n -1", e.zero(a, -1), statusBadLength},
            {"zero n beyond the 32-bit byte count", e.zero(a, 536870912), statusBadLength},
            {"zero largest n still refused for the null pointer", e.zero(nullptr, 536870912),
             statusNullPointer},
            {"replaceBelow null", e.replaceBelow(nullptr, 0, 0, 0), statusNullPointer},
            {"replaceBelow n 0", e.replaceBelow(a, 0, 10, 0), statusBadLength},
            {"replaceAbove null", e.replaceAbove(nullptr, -1, 0, 0), statusNullPointer},
            {"addScalar null", e.addScalar(1, nullptr, 0), statusNullPointer},
            {"addScalar n 0", e.addScalar(1, a, 0), statusBadLength},
            {"mulScalar n -5", e.mulScalar(0, a, -5), statusBadLength},
            {"addInPlace null src", e.addInPlace(nullptr, a, 0), statusNullPointer},
            {"subInPlace null srcDst", e.subInPlace(b, nullptr, 4), statusNullPointer},
            {"mulInPlace n 0", e.mulInPlace(b, a, 0), statusBadLength},
            {"multiplyAccumulate null b", e.multiplyAccumulate(b, nullptr, a, 0),
             statusNullPointer},
            {"divInPlace null src", e.divInPlace(nullptr, a, 0), statusNullPointer},
            {"divInPlace n 0", e.divInPlace(b, a, 0), statusBadLength},
            {"sqrtInPlace n -1", e.sqrtInPlace(a, -1), statusBadLength},
            {"absInPlace null", e.absInPlace(nullptr, 0), statusNullPointer},
            {"magnitude null dst", e.magnitude(b, nullptr, 0), statusNullPointer},
            {"magnitude n 0", e.magnitude(b, a, 0), statusBadLength},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.status, c.expected) << c.name;
        // Every call above is refused, so the array must still hold its starting values.
        EXPECT_EQ(a[0], 1.0f);
        EXPECT_EQ(a[1], 2.0f);
        EXPECT_EQ(a[2], 3.0f);
        EXPECT_EQ(a[3], 4.0f);
    }
}

/** An operation applied to one input table, with the expected table beside it. */
struct TableCase
{
    const char* name;
    std::vector<float> input;
    // Read with its own length as the modulus, so a single entry stands for the result of every
    // element.
    std::vector<float> expected;
    int expectedStatus;
};

// Applies call in place and compares with sameValue. A table of four entries repeats in step with
// four-lane vectors, so it is the changing offset that carries each value through the different
// lanes.
void runTable(const char* build, const TableCase& c, const std::function<int(float*, int)>& call)
{
    // At every offset inside a 32-byte line, so head, body and tail all meet the values.
    for (int offset = 0; offset < 8; ++offset)
    {
        SCOPED_TRACE(::testing::Message() << build << " " << c.name << ", offset " << offset);
        // Holds the furthest case with room to spare: offset 7 plus 40 elements ends at 47 of 72.
        alignas(32) float buffer[64 + 8];
        std::vector<float> data;
        // Repeated to 40 elements so the values also land inside whole vector blocks.
        for (int i = 0; i < 40; ++i)
            data.push_back(c.input[i % c.input.size()]);
        std::memcpy(buffer + offset, data.data(), data.size() * 4);
        // A wrong status returns from this helper at once, so the remaining offsets of the case
        // aren't run.
        ASSERT_EQ(call(buffer + offset, static_cast<int>(data.size())), c.expectedStatus);
        for (size_t i = 0; i < data.size(); ++i)
            EXPECT_PRED2(sameValue, buffer[offset + i], c.expected[i % c.expected.size()])
                << "element " << i;
    }
}

TEST(SimdElementwiseEdges, replaceTables)
{
    FOR_EACH_BUILD(e)
    {
        // 0.49999997f is the float just below 0.5, so the table pins the limit from both sides:
        // 0.5 stays and its neighbour is replaced. NaN is replaced too, since it isn't at or above
        // the limit.
        runTable(e.name,
                 {"below 0.5 by -1",
                  {nan, 0.5f, 0.49999997f, -0.0f, inf, -inf},
                  {-1, 0.5f, -1, -1, inf, -1},
                  statusOk},
                 [&](float* p, int n) { return e.replaceBelow(p, n, 0.5f, -1.0f); });
        // -0 compares equal to 0, so it is not below the limit and must come back with its sign.
        runTable(e.name, {"below 0 keeps -0", {-0.0f, -1e-30f}, {-0.0f, 7.0f}, statusOk},
                 [&](float* p, int n) { return e.replaceBelow(p, n, 0.0f, 7.0f); });
        // NaN isn't above the limit and stays, unlike in the replacement below. 1.0000001f is the
        // next float after 1 and is replaced.
        runTable(e.name, {"above 1 by 0", {nan, 1, 1.0000001f, inf}, {nan, 1, 0, 0}, statusOk},
                 [&](float* p, int n) { return e.replaceAbove(p, n, 1.0f, 0.0f); });
    }
}

TEST(SimdElementwiseEdges, scalarShortcutsTables)
{
    FOR_EACH_BUILD(e)
    {
        // Each of these would expose real arithmetic where a shortcut is expected, or the reverse.
        const std::vector<float> specials = {nan, -0.0f, inf, -inf, 2.5f};
        runTable(e.name, {"mulScalar 1 leaves NaN and -0", specials, specials, statusOk},
                 [&](float* p, int n) { return e.mulScalar(1.0f, p, n); });
        // A true multiplication would give NaN for NaN and for both infinities, and -0 for -0. The
        // expected +0 everywhere means that a zero factor acts as a fill.
        runTable(e.name, {"mulScalar 0 stores +0 over everything", specials, {0.0f}, statusOk},
                 [&](float* p, int n) { return e.mulScalar(0.0f, p, n); });
        // A factor of -0 must take the same route; multiplied out, 2.5 would become -0.
        runTable(e.name, {"mulScalar -0 stores +0 over everything", specials, {0.0f}, statusOk},
                 [&](float* p, int n) { return e.mulScalar(-0.0f, p, n); });
        // Adding -0 changes no value, not even -0. Adding +0 would turn -0 into +0.
        runTable(e.name, {"addScalar -0 leaves -0", specials, specials, statusOk},
                 [&](float* p, int n) { return e.addScalar(-0.0f, p, n); });
        // NaN is unequal to everything, so it must not be taken for the scalar that changes
        // nothing.
        runTable(e.name, {"addScalar NaN is added", {1.0f, -0.0f}, {nan}, statusOk},
                 [&](float* p, int n) { return e.addScalar(nan, p, n); });
        // Clearing bit 31 turns 0xFFC00001 into 0x7FC00001 and leaves the rest of the pattern
        // alone.
        runTable(e.name,
                 {"abs clears the sign bit only",
                  {-0.0f, fromBits(0xFFC00001u), -inf, -2.0f},
                  {0.0f, fromBits(0x7FC00001u), inf, 2.0f},
                  statusOk},
                 [&](float* p, int n) { return e.absInPlace(p, n); });
    }
}

// The source comes first in the argument list but is the value taken away: 10 - 3 = 7, where the
// other order would give -7.
TEST(SimdElementwiseEdges, subtractionTakesSrcFromSrcDst)
{
    FOR_EACH_BUILD(e)
    {
        float srcDst[12];
        float src[12];
        for (int i = 0; i < 12; ++i)
        {
            srcDst[i] = 10.0f;
            src[i] = 3.0f;
        }
        ASSERT_EQ(e.subInPlace(src, srcDst, 12), statusOk);
        for (float x : srcDst)
            EXPECT_EQ(x, 7.0f) << e.name;
    }
}

TEST(SimdElementwiseEdges, divisionGivesIeeeResultsWhereTheEstimateCannot)
{
    struct Case
    {
        const char* name;
        float dividend, divisor, expected;
        // True only for +0 and -0, the divisors that bring the warning. NaN and infinite divisors
        // give their results without one.
        bool zeroDivisor;
    };
    // 0x100 is 2^-141, whose reciprocal 2^141 is beyond float, while 1e-30 divided by it is
    // finite, near 2^41. A route through the reciprocal alone would lose that quotient.
    const float subnormal = fromBits(0x00000100u);
    // The large divisors test the other end: the reciprocal of 2^127 is subnormal, although 4 /
    // 2^127 = 2^-125 is a normal float.
    const Case cases[] = {
        {"1 / +0", 1, 0.0f, inf, true},
        {"1 / -0", 1, -0.0f, -inf, true},
        {"-1 / +0", -1, 0.0f, -inf, true},
        {"0 / 0", 0, 0.0f, nan, true},
        {"NaN / 0", nan, 0.0f, nan, true},
        {"+inf / 0", inf, 0.0f, inf, true},
        {"NaN divisor", 1, nan, nan, false},
        {"x / inf", 5, inf, 0.0f, false},
        {"x / -inf", 5, -inf, -0.0f, false},
        {"subnormal divisor", 1e-30f, subnormal, 1e-30f / subnormal, false},
        {"divisor 2^127", 4, 0x1p127f, 0x1p-125f, false},
        {"divisor 2^126", 1, 0x1p126f, 0x1p-126f, false},
        {"infinite dividend", inf, 3, inf, false},
        {"overflowing quotient", 3e38f, 0.5f, inf, false},
        // Overflows by less than the estimate's error: only the exact division rounds it to inf.
        {"quotient just past the largest float", 0x1.fffffep127f, 0x1.fffffep-1f, inf, false},
        {"subnormal quotient", 1e-30f, 1e10f, 1e-30f / 1e10f, false},
        {"ordinary", 6, 3, 2, false},
    };
    FOR_EACH_BUILD(e)
    {
        for (const Case& c : cases)
        {
            // Alone, as the one odd lane of a block, and everywhere.
            for (int position : {0, 5, 13})
            {
                SCOPED_TRACE(::testing::Message() << e.name << " " << c.name << " at " << position);
                alignas(32) float dividends[24];
                alignas(32) float divisors[24];
                for (int i = 0; i < 24; ++i)
                {
                    // The filler divides to exactly 2, so the neighbours have a known result
                    // whatever the special case does.
                    dividends[i] = 6.0f;
                    divisors[i] = 3.0f;
                }
                dividends[position] = c.dividend;
                divisors[position] = c.divisor;
                // The kernels beneath the entry, on copies: the checked division's
                // status and the plain kernel's flag.
                const orvale::simd::BuildKernels& k = orvale::simd::kernelsOf(e.build);
                alignas(32) float byChecked[24], byKernel[24];
                // The divisors come first in all three division calls.
                EXPECT_EQ(k.divideChecked(divisors, dividends, byChecked, 24),
                          c.zeroDivisor ? warnDivideByZero : statusOk);
                // This kernel returns a flag of 0 or 1, not a status code.
                EXPECT_EQ(k.divideLoop(divisors, dividends, byKernel, 24), c.zeroDivisor ? 1 : 0);
                EXPECT_PRED2(sameValue, byChecked[position], c.expected);
                EXPECT_PRED2(sameValue, byKernel[position], c.expected);
                // Runs last, because it writes the quotients over the dividends that both kernels
                // above read.
                ASSERT_EQ(e.divInPlace(divisors, dividends, 24),
                          c.zeroDivisor ? warnDivideByZero : statusOk);
                EXPECT_PRED2(sameValue, dividends[position], c.expected);
                // sameValue accepts any NaN, so the quiet bit, 0x00400000, is looked at
                // separately.
                if (std::isnan(c.expected))
                {
                    EXPECT_NE(bits(dividends[position]) & 0x00400000u, 0u) << "signalling NaN";
                }
                // A block that needs special handling for one lane must still deliver the ordinary
                // quotients of the others.
                for (int i = 0; i < 24; ++i)
                {
                    if (i != position)
                    {
                        EXPECT_EQ(dividends[i], 2.0f) << "element " << i;
                    }
                }
            }
        }
    }
}

// The SSE builds' four-lane division routine: each case in every lane, the
// flag raised exactly for a zero divisor and never cleared.
TEST(SimdElementwiseEdges, fourLaneDivisionRoutineGivesTheEntriesQuotientsAndFlag)
{
    struct Case
    {
        float dividend, divisor;
        bool zeroDivisor;
    };
    const Case cases[] = {{1, 0.0f, true},   {-1, -0.0f, true},      {0, 0.0f, true},
                          {nan, 0.0f, true}, {1, nan, false},        {5, inf, false},
                          {6, 3, false},     {1e-30f, 1e10f, false}, {3e38f, 0.5f, false}};
    FOR_EACH_BUILD(e)
    {
        // The pointer is null for a build without such a routine, and that build is passed over.
        const auto block = orvale::simd::kernelsOf(e.build).divideBlock4;
        if (block == nullptr)
            continue;
        for (const Case& c : cases)
            for (int lane = 0; lane < 4; ++lane)
            {
                SCOPED_TRACE(::testing::Message() << e.name << " lane " << lane << ": "
                                                  << c.dividend << " / " << c.divisor);
                alignas(16) float divisors[4] = {3, 3, 3, 3}, dividends[4] = {6, 6, 6, 6};
                divisors[lane] = c.divisor;
                dividends[lane] = c.dividend;
                // Begins as a copy of the dividends and is then divided in place, so the entry's
                // own quotients become the expected values for the routine.
                alignas(16) float expected[4];
                std::memcpy(expected, dividends, sizeof expected);
                ASSERT_EQ(e.divInPlace(divisors, expected, 4),
                          c.zeroDivisor ? warnDivideByZero : statusOk);
                // Starting from 1 shows that the flag is only ever raised: 6 / 3 leaves a 1 as it
                // was, and a zero divisor gives 1 from either start.
                for (int flagBefore : {0, 1})
                {
                    int flag = flagBefore;
                    alignas(16) float got[4];
                    // These are aligned loads and an aligned store, which fault on an address off
                    // 16 bytes, so the arrays need their alignas.
                    _mm_store_ps(got, block(_mm_load_ps(divisors), _mm_load_ps(dividends), &flag));
                    EXPECT_EQ(flag, c.zeroDivisor ? 1 : flagBefore);
                    for (int i = 0; i < 4; ++i)
                        EXPECT_PRED2(sameValue, got[i], expected[i]) << "element " << i;
                }
            }
    }
}

TEST(SimdElementwiseEdges, squareRootTable)
{
    // 0x400 is 2^-139, a subnormal whose root, 2^-69.5, is an ordinary float.
    const float subnormal = fromBits(0x00000400u);
    FOR_EACH_BUILD(e)
    {
        // The kernel beneath the entry, its flag in the entry's terms.
        const orvale::simd::BuildKernels& k = orvale::simd::kernelsOf(e.build);
        // Source and destination are the same pointer, so the kernel must also work in place. Its
        // flag is turned into a status to fit runTable. -0 gives -0, as the standard root does;
        // the NaNs come from the values below zero.
        runTable(e.name,
                 {"kernel: negative gives NaN and the flag",
                  {4.0f, -1.0f, -inf, 9.0f, -0.0f},
                  {2.0f, nan, nan, 3.0f, -0.0f},
                  warnSqrtNegative},
                 [&](float* p, int n)
                 { return k.squareRootLoop(p, p, n) != 0 ? warnSqrtNegative : statusOk; });
        // With no value below zero left in the table, -0 alone must not raise the flag.
        runTable(e.name,
                 {"kernel: no negative, no flag",
                  {0.0f, -0.0f, inf, 4.0f},
                  {0.0f, -0.0f, inf, 2.0f},
                  statusOk},
                 [&](float* p, int n)
                 { return k.squareRootLoop(p, p, n) != 0 ? warnSqrtNegative : statusOk; });
        // The table repeats every four elements, so any four neighbours include a zero. Going
        // through the reciprocal root would give infinity times 0, a NaN, for it. The other roots
        // are compared bit for bit with std::sqrt, more tightly than a relative tolerance would.
        runTable(e.name,
                 {"zero in a block: exact roots",
                  {0.0f, 2.0f, 3.0f, 5.0f},
                  {0.0f, std::sqrt(2.0f), std::sqrt(3.0f), std::sqrt(5.0f)},
                  statusOk},
                 [&](float* p, int n) { return e.sqrtInPlace(p, n); });
        // Infinity has the mirrored difficulty: its reciprocal root is 0, and infinity times 0 is
        // again NaN.
        runTable(e.name,
                 {"subnormal, -0, +inf",
                  {subnormal, -0.0f, inf, 4.0f},
                  {std::sqrt(subnormal), -0.0f, inf, 2.0f},
                  statusOk},
                 [&](float* p, int n) { return e.sqrtInPlace(p, n); });
        // The kernel's flag must reach the caller as the warning, with the roots of the other
        // elements still delivered.
        runTable(e.name,
                 {"negative gives NaN and the warning",
                  {4.0f, -1.0f, -inf, 9.0f},
                  {2.0f, nan, nan, 3.0f},
                  warnSqrtNegative},
                 [&](float* p, int n) { return e.sqrtInPlace(p, n); });
    }
}

TEST(SimdElementwiseEdges, squareRootLeavesTheCallersFloatEnvironment)
{
    // Put back after every case, so each one starts from its own setting and the checks run under
    // the normal one.
    const unsigned original = _mm_getcsr();
    struct Case
    {
        const char* name;
        // The whole MXCSR value on entry: flags in the low six bits, then the control bits.
        unsigned csr;
    };
    // Round toward zero, flush to zero, and invalid unmasked with no flags.
    const Case cases[] = {
        {"all masked, no flags", 0x1F80u},
        {"all masked, invalid and divide flags set", 0x1F80u | 0x1u | 0x4u},
        {"invalid unmasked, toward zero, flush to zero", (0x1F80u & ~0x80u) | 0x6000u | 0x8000u},
    };
    FOR_EACH_BUILD(e)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << e.name << " " << c.name);
            // One negative value in the middle provokes the invalid operation. With that exception
            // unmasked it would trap, unless the entry masks it while it works.
            alignas(32) float data[40];
            for (int i = 0; i < 40; ++i)
                data[i] = i == 20 ? -1.0f : static_cast<float>(i + 1);
            // Kept directly before the call, and the read directly after it, so that no other
            // floating-point code can change the flags in between.
            _mm_setcsr(c.csr);
            const int status = e.sqrtInPlace(data, 40);
            // The mask 0xFFC5 used below leaves out 0x3A, the denormal, overflow, underflow and
            // precision flags, so the call is free to raise those.
            const unsigned after = _mm_getcsr();
            _mm_setcsr(original);
            EXPECT_EQ(status, warnSqrtNegative);
            // Control bits and the invalid and divide-by-zero flags as on entry.
            EXPECT_EQ(after & 0xFFC5u, c.csr & 0xFFC5u);
            EXPECT_TRUE(std::isnan(data[20]));
        }
    }
}

// Zero fills: exact ranges around the path thresholds, and the cache probes
// replaced to choose the streaming paths.

struct ZeroFill
{
    const char* name;
    // Takes a byte count and returns the destination pointer, as memset does.
    void* (*fill)(void*, int);
    bool (*supported)();
};

// The order matters: tests further down pick the two SSE fills as elements 0 and 1 and the
// streaming fill as element 3.
const ZeroFill zeroFills[] = {
    {"zeroBytesSse3", &zeroBytesSse3, &always},
    {"zeroBytesSse41", &zeroBytesSse41, &hasSse41},
    {"zeroBytesAvx", &zeroBytesAvx, &hasAvx},
    {"zeroBytesStreamingAvx", &zeroBytesStreamingAvx, &hasAvx},
};

// Fills a buffer with 0xEE, lets the fill work inside it and then reads every byte, so a write on
// either side shows as well as a gap.
void expectExactFill(const ZeroFill& z, int bytes, int offset)
{
    std::vector<unsigned char> storage(static_cast<size_t>(bytes) + 256, 0xEE);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(storage.data());
    // Rounds the buffer's address up to 64 and adds the offset: a base ending in 0x10 moves on to
    // 0x40. That uses at most 63 bytes plus the offset of the 256 spare ones, and the rest lies
    // behind the range.
    unsigned char* dst =
        reinterpret_cast<unsigned char*>(((base + 63) & ~std::uintptr_t{63}) + offset);
    ASSERT_EQ(z.fill(dst, bytes), dst);
    for (unsigned char* p = storage.data(); p < storage.data() + storage.size(); ++p)
    {
        const bool inside = p >= dst && p < dst + bytes;
        ASSERT_EQ(*p, inside ? 0 : 0xEE)
            << z.name << " " << bytes << " bytes at offset " << offset << ": byte " << (p - dst);
    }
}

// Counts sit just below, at and just above powers of two, and the offsets 1, 17 and 33 leave the
// start on an odd address.
TEST(SimdZeroFill, writesExactlyTheRangeAroundEveryThreshold)
{
    for (const ZeroFill& z : zeroFills)
    {
        if (!z.supported())
            continue;
        for (int bytes : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 256, 257, 32768 + 40})
            for (int offset : {0, 1, 4, 17, 33})
                expectExactFill(z, bytes, offset);
    }
}

// The AVX value fills and vector copy: the same range writer as the AVX zero
// fill, checked byte for byte against a plain loop around its thresholds
// (pieces below 256 bytes, the 32-byte head, 256-byte blocks, the backward
// 64-byte blocks from 32 KiB for the fills and 16 KiB for the copy), at
// destinations off every alignment and, for the copy, sources off theirs.

struct ByteRange
{
    const char* name;
    // Turns the element count that write receives into the bytes to be checked.
    int elementBytes;
    /** Writes n elements at dst and returns what the kernel returned. */
    std::function<void*(void* dst, int n)> write;
    /** The byte the range must hold i bytes into it. */
    std::function<unsigned char(long long i)> expected;
};

// Does for any pattern what expectExactFill does for zeros. The count is in elements, and expected
// is asked by distance from the start of the range, not by address.
void expectExactRange(const ByteRange& range, int n, int offset)
{
    const long long bytes = static_cast<long long>(range.elementBytes) * n;
    std::vector<unsigned char> storage(static_cast<size_t>(bytes) + 256, 0xEE);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(storage.data());
    unsigned char* dst =
        reinterpret_cast<unsigned char*>(((base + 63) & ~std::uintptr_t{63}) + offset);
    ASSERT_EQ(range.write(dst, n), dst) << range.name;
    for (unsigned char* p = storage.data(); p < storage.data() + storage.size(); ++p)
    {
        const bool inside = p >= dst && p < dst + bytes;
        ASSERT_EQ(*p, inside ? range.expected(p - dst) : 0xEE)
            << range.name << " " << n << " elements at offset " << offset << ": byte " << (p - dst);
    }
}

TEST(SimdByteRanges, avxFillsAndCopyWriteExactlyTheirRangeAroundEveryThreshold)
{
    // A machine without AVX fails here and goes no further, so the AVX calls below run only where
    // they can.
    ASSERT_FALSE(!hasAvx()) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const int largest = 32768 + 200;
    std::vector<unsigned char> source(largest + 64);
    // Multiplying by the odd 37 runs through all 256 byte values before it repeats, so a copy
    // shifted by a few bytes is noticed. The one value equal to the 0xEE filler is changed to
    // 0x11; otherwise a byte left unwritten could look copied.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 37 + 11) == 0xEE
                        ? 0x11
                        : static_cast<unsigned char>(i * 37 + 11);
    const unsigned char* src = source.data();
    while ((reinterpret_cast<std::uintptr_t>(src) & 63) != 0)
        ++src;

    // Expected bytes follow little-endian order: 0x89ABCDEF is stored as EF, CD, AB, 89. The
    // narrower fills use only the low part of their argument, so 0x1234ABCD repeats CD, AB and
    // 0x3A5 repeats A5.
    std::vector<ByteRange> ranges = {
        {"fillWords32Avx", 4, [](void* d, int n) { return fillWords32Avx(0x89ABCDEF, d, n); },
         [](long long i) { return static_cast<unsigned char>(0x89ABCDEFu >> (8 * (i % 4))); }},
        {"fillWords16Avx", 2, [](void* d, int n) { return fillWords16Avx(0x1234ABCD, d, n); },
         [](long long i) { return static_cast<unsigned char>(i % 2 == 0 ? 0xCD : 0xAB); }},
        {"fillBytesAvx", 1, [](void* d, int n) { return fillBytesAvx(0x3A5, d, n); },
         [](long long) { return static_cast<unsigned char>(0xA5); }},
        {"fillWords32Avx of zero", 4, [](void* d, int n) { return fillWords32Avx(0, d, n); },
         [](long long) { return static_cast<unsigned char>(0); }},
    };
    // The lambdas are stored and run after this loop has ended, so they capture the pointer and
    // the offset by value.
    for (int srcOffset : {0, 1, 16, 35})
        ranges.push_back({"copyBytesVectorAvx", 1,
                          [src, srcOffset](void* d, int n)
                          { return copyBytesVectorAvx(src + srcOffset, d, n); },
                          [src, srcOffset](long long i) { return src[srcOffset + i]; }});
    // With the destination offsets below, every agreement of the two
    // addresses modulo 8 (words of 8, 4, 2 and 1 bytes).
    for (int srcOffset : {0, 1, 2, 3, 4, 5, 6, 7})
        ranges.push_back({"copyBytesStringMove", 1,
                          [src, srcOffset](void* d, int n)
                          { return copyBytesStringMove(src + srcOffset, d, n); },
                          [src, srcOffset](long long i) { return src[srcOffset + i]; }});
    for (const ByteRange& range : ranges)
    {
        SCOPED_TRACE(range.name);
        for (int bytes :
             {1,          2,     3,     4,          7,          8,      9,     15,    16,
              17,         31,    32,    33,         63,         64,     65,    127,   128,
              129,        255,   256,   257,        300,        1000,   16383, 16384, 16384 + 40,
              16384 + 64, 32767, 32768, 32768 + 40, 32768 + 64, largest})
            for (int offset : {0, 1, 2, 4, 17, 34})
            {
                // Rounds down to whole elements: 17 bytes are four 32-bit words, and 3 bytes would
                // be none, which the maximum raises to one.
                const int n = std::max(1, bytes / range.elementBytes);
                expectExactRange(range, n, offset);
                // A fatal assertion only leaves the helper it is in. This stops the test as well,
                // so one broken kernel doesn't fail again for every size and offset.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    }
}

// Globals, because the probe is a plain function pointer and can carry no state of its own.
int probeCalls = 0;
int injectedCacheSize = 0;
bool fakeProbe(int* size)
{
    // Counted before the size is looked at, so a probe that fails is counted too.
    ++probeCalls;
    // Zero or less stands for an unknown cache: the call fails and leaves *size unwritten.
    if (injectedCacheSize <= 0)
        return false;
    *size = injectedCacheSize;
    return true;
}

// Installs the fake probe for the length of a scope. The destructor hands over null pointers
// instead, also when an assertion leaves the scope early. The counter restarts with each object.
// Objects must not overlap, since the end of one would take the probe away from the other.
struct InjectedCacheSize
{
    explicit InjectedCacheSize(int size)
    {
        probeCalls = 0;
        injectedCacheSize = size;
        // Both slots get the same function, so a count of 1 means that one call was made across
        // the two.
        orvale::simd::setCacheSizeProbesForTests(&fakeProbe, &fakeProbe);
    }
    ~InjectedCacheSize() { orvale::simd::setCacheSizeProbesForTests(nullptr, nullptr); }
};

TEST(SimdZeroFill, sseFillAsksForTheCacheOnlyAbove512KiB)
{
    for (const ZeroFill& z : {zeroFills[0], zeroFills[1]})
    {
        if (!z.supported())
            continue;
        {
            // Needs its name: an unnamed temporary would be destroyed at the end of this line,
            // before any fill ran.
            const InjectedCacheSize cache(1 << 20);
            expectExactFill(z, 524288, 0);
            EXPECT_EQ(probeCalls, 0) << z.name;
            // One byte more than 512 KiB. The same object is still alive, so the count of 1 comes
            // from this fill alone.
            expectExactFill(z, 524289, 0);
            EXPECT_EQ(probeCalls, 1) << z.name;
        }
        // Streaming (the range is at least the cache), ordinary, and an unknown cache.
        for (int cache : {600000, 4 << 20, 0})
        {
            const InjectedCacheSize injected(cache);
            // The range is 1048589 bytes: more than a cache of 600000, less than one of 4 MiB, and
            // for size 0 the probe reports failure. The bytes must come out the same on each
            // route.
            expectExactFill(z, (1 << 20) + 13, 5);
        }
    }
}

TEST(SimdZeroFill, avxStreamingFillAsksForTheCacheOnlyAbove2MiB)
{
    ASSERT_FALSE(!hasAvx()) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const ZeroFill& z = zeroFills[3];
    {
        const InjectedCacheSize cache(1 << 20);
        // Exactly 2 MiB, the largest size that must not ask.
        expectExactFill(z, 2097152, 3);
        EXPECT_EQ(probeCalls, 0);
    }
    // 3 MiB with an 8 MiB cache, a failing probe, and a 1 MiB cache (streaming).
    for (int cache : {8 << 20, 0, 1 << 20})
    {
        const InjectedCacheSize injected(cache);
        expectExactFill(z, (3 << 20) + 27, 9);
        // Also holds for size 0, so a failed probe is not followed by a second try.
        EXPECT_EQ(probeCalls, 1);
    }
    // The entry above 2 MiB of floats goes through the same probe.
    const InjectedCacheSize injected(1 << 20);
    // This makes 786435 floats, and the entry gets all but the first and last. Those 786433 floats
    // take 3145732 bytes, above the limit, while the two left out act as guards.
    std::vector<float> big((3 << 20) / 4 + 3, 5.0f);
    ASSERT_EQ(simdZeroAvx(big.data() + 1, static_cast<int>(big.size()) - 2), statusOk);
    EXPECT_EQ(probeCalls, 1);
    EXPECT_EQ(big.front(), 5.0f);
    EXPECT_EQ(big.back(), 5.0f);
    for (size_t i = 1; i + 1 < big.size(); ++i)
        ASSERT_EQ(bits(big[i]), 0u) << i;
}

} // namespace

namespace
{

/** Runs copyBytesStringMove with the direction flag set on entry and
    returns the flags it leaves. Nothing else may run between the two flag
    changes, so no instrumentation either. */
[[gnu::noinline, gnu::no_sanitize_address]] unsigned long long
copyWithDirectionFlagSet(const void* src, void* dst, int bytes)
{
    unsigned long long flags;
    // Compiled code expects this flag to be clear at every call, so nothing but the copy may run
    // until it is cleared again. The memory clobbers keep the compiler from moving the data
    // accesses across these two points.
    asm volatile("std" : : : "memory");
    copyBytesStringMove(src, dst, bytes);
    // Reads the flags before clearing the direction, so the result shows what the copy left and
    // the caller gets the usual state back.
    asm volatile("pushfq\n\tpopq %0\n\tcld" : "=r"(flags) : : "memory");
    return flags;
}

TEST(SimdByteRanges, stringMoveCopyRunsForwardsAndLeavesTheDirectionFlagAsFound)
{
    for (int bytes : {1, 7, 64, 1000})
    {
        // Thirteen filler bytes follow the range and three precede it. A copy that ran backwards
        // from the start would write over those three.
        std::vector<unsigned char> source(bytes + 16), target(bytes + 16, 0xEE);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<unsigned char>(i * 13 + 1);
        const unsigned long long flags =
            copyWithDirectionFlagSet(source.data() + 3, target.data() + 3, bytes);
        // 0x400 is bit 10 of the flags register, the direction flag.
        EXPECT_NE(flags & 0x400u, 0u) << "the direction flag was cleared";
        for (int i = 0; i < bytes + 16; ++i)
            ASSERT_EQ(target[i], i >= 3 && i < 3 + bytes ? source[i] : 0xEE) << "byte " << i;
    }
}

// The SSE3 build's three-operand kernels: one float operation per element
// whatever the path, and nothing written beyond the range: the short plain
// loop (n = 10), the first vector blocks (n = 11), a destination that is not
// a multiple of 4 bytes, and the streaming stores from 87,384 floats on.
TEST(SimdElementwiseEdges, threeOperandKernelsOfTheSse3BuildAtEveryPath)
{
    struct Case
    {
        // In bytes, so that 2 can put the destination off a float boundary.
        int n, dstOffsetBytes;
    };
    // The pairs 10 and 11, and 87383 and 87384, stand on either side of a change of path. The
    // longest arrays are repeated with offsets of 4, 2 and 8 bytes, to bring the streaming path to
    // destinations of different alignment.
    const Case cases[] = {{1, 0},     {10, 0},    {10, 2},     {11, 0},    {11, 4},
                          {11, 2},    {40, 2},    {40, 12},    {87383, 0}, {87384, 0},
                          {87391, 4}, {87391, 2}, {100000, 8}, {100000, 0}};
    std::mt19937 random(2205);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (const Case& c : cases)
        for (bool subtract : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << (subtract ? "subF32Sse3" : "addF32Sse3") << " n "
                                              << c.n << ", dst offset " << c.dstOffsetBytes);
            std::vector<float> a(c.n), b(c.n);
            for (int i = 0; i < c.n; ++i)
            {
                a[i] = value(random);
                b[i] = value(random);
            }
            // The inputs start at different offsets, so they can't both be aligned to 16 bytes.
            // The destination is filled with -1 beforehand to make skipped elements show.
            orvtest::GuardedArray<float> first(a, 4), second(b, 0),
                dst(std::vector<float>(c.n, -1.0f), c.dstOffsetBytes);
            (subtract ? subF32Sse3 : addF32Sse3)(first.data(), second.data(), dst.data(), c.n);
            ASSERT_TRUE(dst.guardsIntact());
            for (int i = 0; i < c.n; ++i)
            {
                // Subtraction takes the first operand from the second: with a = 3 and b = 10 the
                // result is 7.
                const float expected = subtract ? b[i] - a[i] : a[i] + b[i];
                ASSERT_EQ(bits(dst.at(i)), bits(expected)) << "element " << i;
            }
        }
}

} // namespace
