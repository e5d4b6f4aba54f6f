/*
 * Checks how a vector level is picked from CPUID and XCR0 facts, and how the installed operation
 * table follows it. Hand-built facts go straight to selectProcessorLevel; after that a faked CPUID
 * exercises the probe that gathers such facts, and the real processor's facts are compared with
 * the level in use. The last test lowers the table and compares snapshots of its slots. The CPUID
 * functions, their cached values and the table belong to the whole process, so a test that changes
 * them has to undo it or run apart.
 */
#include "ProcessorLevels.h"
#include "VectorFft/CpuFeatures.h"
#include "VectorFft/VectorOps.h"
#include "base/CpuidProvider.h"

#include <TestVectorLevel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Bit positions in CPUID leaf 1: the first five are in ECX, while SSE2 is in EDX and must not be
// mixed into the ECX word.
constexpr std::uint32_t sse3 = 1u << 0;
constexpr std::uint32_t sse41 = 1u << 19;
constexpr std::uint32_t sse42 = 1u << 20;
constexpr std::uint32_t osxsave = 1u << 27;
constexpr std::uint32_t avx = 1u << 28;
constexpr std::uint32_t sse2Edx = 1u << 26;

ProcessorFacts facts(std::uint32_t ecx, std::uint32_t edx, std::uint64_t mask, std::uint64_t xcr0)
{
    ProcessorFacts f;
    f.leaf1Ecx = ecx;
    f.leaf1Edx = edx;
    f.featureMask = mask;
    f.xcr0 = xcr0;
    return f;
}
} // namespace

TEST(ProcessorLevels, selectionFollowsTheFeaturesAndTheCap)
{
    const std::uint32_t allSse = sse3 | sse41 | sse42;
    // A processor that has AVX sets the first bit; the second also needs the operating system's
    // support, so the cases without it pass cpuFeatureAvx alone.
    const std::uint64_t avxMask = cpuFeatureAvx | cpuFeatureAvxUsable;
    struct Case
    {
        const char* what;
        ProcessorFacts facts;
        int cap, level;
    };
    // Levels are 6 for AVX, 5 for SSE4, 4 for SSE3, 3 for SSE2 and 0 for portable. In XCR0, 1 is
    // x87, 2 SSE and 4 AVX state, so 7 has them all, 3 lacks AVX and 4 lacks SSE. The cap is an
    // upper limit, not a request: cap 5 on an SSE3 processor gives 4, and cap 2 gives 0 because no
    // level lies between 3 and 0.
    const Case cases[] = {
        {"AVX with OS support", facts(allSse | osxsave | avx, sse2Edx, avxMask, 7), 6, 6},
        {"AVX, XCR0 without AVX state", facts(allSse | osxsave | avx, sse2Edx, cpuFeatureAvx, 3), 6,
         5},
        {"AVX, XCR0 without SSE state", facts(allSse | osxsave | avx, sse2Edx, cpuFeatureAvx, 4), 6,
         5},
        {"AVX without OSXSAVE, SSE4.2", facts(allSse | avx, sse2Edx, cpuFeatureAvx, 0), 6, 5},
        {"AVX without OSXSAVE, SSE3", facts(sse3 | avx, sse2Edx, cpuFeatureAvx, 0), 6, 4},
        {"AVX without OSXSAVE, SSE2", facts(avx, sse2Edx, cpuFeatureAvx, 0), 6, 3},
        {"AVX bits but no mask bit", facts(allSse | osxsave | avx, sse2Edx, 0, 7), 6, 5},
        {"SSE4.1 without SSE4.2", facts(sse3 | sse41, sse2Edx, 0, 0), 6, 4},
        {"SSE2 only", facts(0, sse2Edx, 0, 0), 6, 3},
        {"nothing", facts(0, 0, 0, 0), 6, 0},
        {"cap 5 on AVX", facts(allSse | osxsave | avx, sse2Edx, avxMask, 7), 5, 5},
        {"cap 4 on AVX", facts(allSse | osxsave | avx, sse2Edx, avxMask, 7), 4, 4},
        {"cap 3 on AVX", facts(allSse | osxsave | avx, sse2Edx, avxMask, 7), 3, 3},
        {"cap 2 on AVX", facts(allSse | osxsave | avx, sse2Edx, avxMask, 7), 2, 0},
        {"cap 0 on AVX", facts(allSse | osxsave | avx, sse2Edx, avxMask, 7), 0, 0},
        {"cap 5 on SSE3", facts(sse3, sse2Edx, 0, 0), 5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectProcessorLevel(c.facts, c.cap), c.level) << c.what << ", cap " << c.cap;
}

namespace
{
// A processor with AVX and SSE4.2 whose operating system does not save the AVX
// state, behind the CPUID seam.
void cpuidWithoutAvxState(int regs[4], int leaf, int)
{
    // Leaves other than 1 report all zeros, so no further feature can slip in.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 1)
    {
        regs[2] = static_cast<int>(sse3 | sse41 | sse42 | osxsave | avx);
        regs[3] = static_cast<int>(sse2Edx);
    }
}
std::uint64_t xcr0SseOnly(unsigned)
{
    // Bit 1 alone: the SSE state is saved and the AVX state, bit 2, is not.
    return 2;
}
} // namespace

TEST(ProcessorLevels, probeReadsXgetbvAndDropsAvxWithoutOsSupport)
{
    // The cache is reset after each change of functions. Without the first reset the probe could
    // see the real processor's values, and without the second later tests could see the faked
    // ones.
    orvale::cpu::setCpuidFunctions(cpuidWithoutAvxState, xcr0SseOnly);
    orvale::cpu::resetCachedCpuValues();
    const ProcessorFacts probed = probeProcessorFacts();
    orvale::cpu::setCpuidFunctions(nullptr, nullptr);
    orvale::cpu::resetCachedCpuValues();

    EXPECT_EQ(probed.xcr0, 2u);
    EXPECT_NE(probed.featureMask & cpuFeatureAvx, 0u);
    EXPECT_EQ(probed.featureMask & cpuFeatureAvxUsable, 0u);
    // Both the AVX and OSXSAVE bits are set here, so only the missing AVX state brings the level
    // down to SSE4.
    EXPECT_EQ(selectProcessorLevel(probed, 6), vectorLevelSse4);
}

TEST(ProcessorLevels, theTableRunsTheHighestLevelTheProcessorAllows)
{
    // A capped run may sit below what the processor allows, so the comparison with cap 6 would not
    // hold.
    if (orvale::testing::vectorLevelCap() >= 0)
        GTEST_SKIP() << "this run caps the level";
    const ProcessorFacts probed = probeProcessorFacts();
    EXPECT_EQ(currentVectorLevel(), selectProcessorLevel(probed, 6));
    if (simdAvxUsable() != 0)
    {
        EXPECT_EQ(currentVectorLevel(), vectorLevelAvx);
    }
}

namespace
{
struct SlotWords
{
    std::uintptr_t word[38];
};

SlotWords slotsOf(const VectorOpTable& table)
{
    SlotWords words;
    // A table that gains or loses a slot stops the build here; the 38 above and the slot numbers
    // in the test below then have to change together.
    static_assert(sizeof words == sizeof table, "one word per slot");
    std::memcpy(&words, &table, sizeof words);
    return words;
}
} // namespace

// Runs in a child process: lowering the table is for good.
TEST(ProcessorLevels, capLowersTheTableStepByStepAndNeverRaisesIt)
{
    if (orvale::testing::vectorLevelCap() >= 0 && orvale::testing::vectorLevelCap() < 5)
        GTEST_SKIP() << "this run starts below the levels the test lowers through";
    // Expectations that fail in the child would not reach the parent's result, so they are counted
    // and the count becomes the exit status, 0 being a pass. The caps must go down in order: once
    // 4 is applied, neither -1 nor 6 may bring the level back up. The last comparison, against a
    // freshly filled generic table, leaves out slots 34 and 35.
    EXPECT_EXIT(
        {
            int failures = 0;
            auto expect = [&](bool ok) { failures += ok ? 0 : 1; };
            initVectorDispatch(-1);
            const int top = currentVectorLevel();
            initVectorDispatch(6);
            expect(currentVectorLevel() == top);

            initVectorDispatch(4);
            expect(currentVectorLevel() == vectorLevelSse3);
            const SlotWords four = slotsOf(vectorOps());
            initVectorDispatch(-1);
            expect(currentVectorLevel() == vectorLevelSse3);
            initVectorDispatch(6);
            expect(currentVectorLevel() == vectorLevelSse3);

            initVectorDispatch(3);
            expect(currentVectorLevel() == vectorLevelSse2);
            const SlotWords three = slotsOf(vectorOps());
            // Level 3 is level 4 but for the FFT factory pair (slots 36, 37).
            for (int i = 0; i < 36; ++i)
                expect(four.word[i] == three.word[i]);
            expect(four.word[36] != three.word[36] && four.word[37] != three.word[37]);

            initVectorDispatch(2);
            expect(currentVectorLevel() == vectorLevelPortable);
            VectorOpTable portable{};
            installGenericVectorOps(portable);
            const SlotWords generic = slotsOf(portable);
            const SlotWords installed = slotsOf(vectorOps());
            for (int i = 0; i < 38; ++i)
                expect(i == 34 || i == 35 || generic.word[i] == installed.word[i]);
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
