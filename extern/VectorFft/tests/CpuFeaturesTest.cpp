/*
 * Tests the CPUID probes against a made-up processor, then a few of them on the real one, and last
 * the floating-point helpers. The fixture replaces the library's CPUID and XGETBV functions with
 * fakes that answer from a register table and count their calls. Some answers are cached by the
 * library, so a test that swaps in a new processor must also reset the cache, and the fixture
 * resets it again on the way out so that no fake answer reaches the test on real hardware. The
 * floating-point control registers hold thread state, and the tests that change them put it back.
 */
#include "base/CpuidProvider.h"

#include <VectorFft/CpuFeatures.h>

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <utility>

namespace
{

using Regs = std::array<int, 4>;

// Stored as the subleaf of a leaf that answers the same for each one; an exact entry wins over it.
constexpr int anySubleaf = -1;
constexpr int KiB = 1024;
constexpr int MiB = 1024 * KiB;

// A processor made of a register table. Leaves that are not listed read as
// zeros, as unsupported leaves do on real processors.
struct FakeCpu
{
    std::map<std::pair<int, int>, Regs> leaves;
    std::uint64_t xcr0 = 0;
    int cpuidCalls = 0;
    int xgetbvCalls = 0;

    FakeCpu& leaf(int leaf, Regs regs, int subleaf = anySubleaf)
    {
        leaves[{leaf, subleaf}] = regs;
        return *this;
    }
};

// The library takes plain function pointers, which carry no state, so the fakes find their
// processor here.
FakeCpu* activeCpu = nullptr;

void fakeCpuid(int regs[4], int leaf, int subleaf)
{
    ++activeCpu->cpuidCalls;
    auto found = activeCpu->leaves.find({leaf, subleaf});
    if (found == activeCpu->leaves.end())
        found = activeCpu->leaves.find({leaf, anySubleaf});
    const Regs value = found != activeCpu->leaves.end() ? found->second : Regs{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        regs[i] = value[i];
}

std::uint64_t fakeXgetbv(unsigned)
{
    ++activeCpu->xgetbvCalls;
    return activeCpu->xcr0;
}

// Vendor strings are stored EBX, EDX, ECX; leaf 0 lists them EAX, EBX, ECX, EDX.
Regs intelLeaf0(int maxLeaf)
{
    return {maxLeaf, 0x756e6547, 0x6c65746e, 0x49656e69}; // "Genu" "ntel" "ineI"
}

Regs amdLeaf0(int maxLeaf)
{
    return {maxLeaf, 0x68747541, 0x444d4163, 0x69746e65}; // "Auth" "cAMD" "enti"
}

constexpr int bit(int index)
{
    return static_cast<int>(1u << index);
}

// Leaf 4 EBX/ECX of one cache level.
Regs cacheLeaf(int type, int ways, int partitions, int lineSize, int sets)
{
    // The processor reports these fields minus one, and the size is their product: 16 ways, 1
    // partition, 64-byte lines and 8192 sets make 8 MiB. Type 1 is a data cache, 2 instruction, 3
    // unified, and 0 ends the list.
    return {type, ((ways - 1) << 22) | ((partitions - 1) << 12) | (lineSize - 1), sets - 1, 0};
}

class CpuFeaturesTest : public ::testing::Test
{
protected:
    FakeCpu cpu;

    void SetUp() override
    {
        activeCpu = &cpu;
        orvale::cpu::setCpuidFunctions(&fakeCpuid, &fakeXgetbv);
        orvale::cpu::resetCachedCpuValues();
    }

    void TearDown() override
    {
        orvale::cpu::setCpuidFunctions(nullptr, nullptr);
        orvale::cpu::resetCachedCpuValues();
        activeCpu = nullptr;
    }
};

TEST_F(CpuFeaturesTest, featureMaskFollowsLeafOne)
{
    const int avx = bit(28), osxsave = bit(27);
    struct Case
    {
        const char* name;
        int eax, ecx, edx;
        std::uint64_t xcr0;
        std::uint64_t expected;
        int expectedXgetbvCalls;
    };
    // AVX counts as usable only if the processor has it (bit 28), the system has enabled XGETBV
    // (bit 27) and XCR0 has bits 1 and 2 set: 7 passes, 3 lacks bit 2. XGETBV faults when OSXSAVE
    // is clear, hence the call counts. The family sits in bits 8 to 11 of EAX, so 0x0B00 is family
    // 0xB.
    const Case cases[] = {
        {"nothing", 0x0600, 0, 0, 6, 0, 0},
        {"x86-64 baseline", 0x0600, 0, bit(23) | bit(25) | bit(26), 6,
         cpuFeatureMmx | cpuFeatureSse | cpuFeatureSse2, 0},
        {"ecx features", 0x0600,
         bit(0) | bit(9) | bit(22) | bit(19) | bit(20) | bit(25) | bit(1) | bit(30) | bit(29), 0, 6,
         cpuFeatureSse3 | cpuFeatureSsse3 | cpuFeatureMovbe | cpuFeatureSse41 | cpuFeatureSse42 |
             cpuFeatureAes | cpuFeatureClmul | cpuFeatureRdrand | cpuFeatureF16c,
         0},
        {"AVX without OSXSAVE never runs XGETBV", 0x0600, avx, 0, 6, cpuFeatureAvx, 0},
        {"OSXSAVE without AVX never runs XGETBV", 0x0600, osxsave, 0, 6, 0, 0},
        {"AVX saved by the OS", 0x0600, avx | osxsave, 0, 7, cpuFeatureAvx | cpuFeatureAvxUsable,
         1},
        {"AVX state not saved", 0x0600, avx | osxsave, 0, 3, cpuFeatureAvx, 1},
        {"family 0xB extension", 0x0B00, 0, 0, 6, cpuFeatureFamilyBExtension, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cpu = FakeCpu{};
        // The extension bit is on in all cases, yet only the family 0xB case expects it in the
        // mask.
        cpu.leaf(1, {c.eax, 0, c.ecx, c.edx}).leaf(0x20000001, {0, 0, 0, bit(1)});
        cpu.xcr0 = c.xcr0;
        orvale::cpu::resetCachedCpuValues();

        std::uint64_t mask = ~0ull;
        EXPECT_EQ(simdBuildFeatureMask(&mask), 1);
        EXPECT_EQ(mask, c.expected);
        EXPECT_EQ(cpu.xgetbvCalls, c.expectedXgetbvCalls);
    }
}

TEST_F(CpuFeaturesTest, extensionLeafIsReadOnlyOnFamilyB)
{
    cpu.leaf(1, {0x0600, 0, 0, 0}).leaf(0x20000001, {0, 0, 0, bit(1)});
    std::uint64_t mask = 0;
    simdBuildFeatureMask(&mask);
    EXPECT_EQ(mask & cpuFeatureFamilyBExtension, 0u);
    EXPECT_EQ(cpu.cpuidCalls, 1);
}

TEST_F(CpuFeaturesTest, maskIsBuiltOnce)
{
    cpu.leaf(1, {0x0600, 0, bit(0), bit(26)});
    std::uint64_t first = 0, second = 0;
    simdBuildFeatureMask(&first);
    const int callsAfterFirst = cpu.cpuidCalls;
    EXPECT_EQ(simdBuildFeatureMask(&second), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(cpu.cpuidCalls, callsAfterFirst);
}

TEST_F(CpuFeaturesTest, getInfoRequestReadsTheChosenLeaf)
{
    const Regs leaf1{0x0600, 0x11, bit(0), bit(26)};
    const Regs leaf7{0x77, 0x70, 0x71, 0x72};
    cpu.leaf(1, leaf1).leaf(7, leaf7, 0).leaf(7, {-1, -1, -1, -1}, 1);
    const std::uint64_t mask = cpuFeatureSse3 | cpuFeatureSse2;

    struct Case
    {
        std::uint64_t request;
        Regs regs;
        Regs expected;
    };
    // The request word goes in as a command and comes back as the feature mask. Only the exact
    // request reads the leaf in regs[0] with the subleaf in regs[2]; the other values tried, even
    // one more, give leaf 1. The 99s sit in registers that must not matter.
    const Case cases[] = {
        {cpuInfoRequestAnyLeaf, {7, 99, 0, 99}, leaf7},
        {cpuInfoRequestAnyLeaf, {7, 99, 1, 99}, {-1, -1, -1, -1}},
        {0, {7, 99, 0, 99}, leaf1},
        {cpuInfoRequestAnyLeaf + 1, {7, 99, 0, 99}, leaf1},
    };
    for (const Case& c : cases)
    {
        std::uint64_t word = c.request;
        Regs regs = c.regs;
        EXPECT_EQ(simdGetCpuFeatures(&word, regs.data()), statusOk);
        EXPECT_EQ(word, mask);
        EXPECT_EQ(regs, c.expected);
    }
}

TEST_F(CpuFeaturesTest, getInfoRequestSpellsGetinfoa)
{
    const unsigned char letters[] = {'g', 'e', 't', 'i', 'n', 'f', 'o', 'a'};
    std::uint64_t word = 0;
    // Going from the last letter to the first leaves 'g' in the lowest byte, which is the order in
    // which a little-endian machine stores the text.
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | letters[i];
    EXPECT_EQ(word, cpuInfoRequestAnyLeaf);
}

TEST_F(CpuFeaturesTest, featureQueryChecksItsPointers)
{
    cpu.leaf(1, {0x0600, 0, 0, bit(26)});
    int regs[4] = {1, 2, 3, 4};
    EXPECT_EQ(simdGetCpuFeatures(nullptr, regs), statusNullPointer);
    EXPECT_EQ(regs[0], 1);

    std::uint64_t word = 0;
    EXPECT_EQ(simdGetCpuFeatures(&word, nullptr), statusOk);
    EXPECT_EQ(word, cpuFeatureSse2);
}

TEST_F(CpuFeaturesTest, vendorAndHighestLeaf)
{
    cpu.leaf(0, intelLeaf0(0x16));
    EXPECT_EQ(simdIsGenuineIntel(), 1);
    EXPECT_EQ(simdCpuidMaxLeaf(), 0x16);
    // No cache reset here: these probes ask the processor afresh each time.
    cpu.leaf(0, amdLeaf0(0x10));
    EXPECT_EQ(simdIsGenuineIntel(), 0);
    EXPECT_EQ(simdHasCpuid(), 1);
}

TEST(Leaf2Descriptors, holdFiftyFiveEntriesLargestFirst)
{
    int entries = 0;
    while (simdLeaf2Descriptors[entries].descriptor != 0)
        ++entries;
    EXPECT_EQ(entries, 55);
    EXPECT_EQ(simdLeaf2Descriptors[55].sizeInBytes, 0);
    // Equal sizes may follow each other. With this order a search from the front meets the larger
    // caches first.
    for (int i = 1; i < entries; ++i)
        EXPECT_LE(simdLeaf2Descriptors[i].sizeInBytes, simdLeaf2Descriptors[i - 1].sizeInBytes);
    EXPECT_EQ(simdLeaf2Descriptors[0].sizeInBytes, 24 * MiB);
    EXPECT_EQ(simdLeaf2Descriptors[54].sizeInBytes, 128 * KiB);
}

TEST_F(CpuFeaturesTest, largestCacheSize)
{
    struct Case
    {
        const char* name;
        Regs leaf0;
        Regs leaf2;
        std::initializer_list<Regs> leaf4; // subleaf 0, 1, ...
        SimdStatus expectedStatus;
        int expectedSize;
    };
    const Regs noLeaf2{0, 0, 0, 0};
    // A highest leaf of 4 or more walks leaf 4, 2 or 3 falls back to leaf 2, less gives no
    // information. The first walk passes over the 16 MiB instruction cache and stops at type 0, so
    // it returns 8 MiB and never sees the 64 MiB entry. In leaf 2 the low byte of EAX is the read
    // count, and a count of 2 is refused; the other bytes are descriptors, with 0x7D for 2 MiB and
    // 0x49 for 4 MiB.
    const Case cases[] = {
        {"leaf 4 walk skips the instruction cache",
         intelLeaf0(0xB),
         noLeaf2,
         {cacheLeaf(1, 8, 1, 64, 64),
          cacheLeaf(2, 16, 1, 64, 16384),
          cacheLeaf(3, 4, 1, 64, 1024),
          cacheLeaf(3, 16, 1, 64, 8192),
          {0, 0, 0, 0},
          cacheLeaf(3, 16, 1, 64, 65536)},
         statusOk,
         8388608},
        {"leaf 4 with only an instruction cache",
         intelLeaf0(4),
         noLeaf2,
         {cacheLeaf(2, 8, 1, 64, 64)},
         warnCacheSizeUnknown,
         0},
        {"leaf 2 skips unknown descriptors",
         intelLeaf0(3),
         {0x2C01, 0x7D, 0, 0},
         {},
         statusOk,
         2 * MiB},
        {"leaf 2 prefers the largest cache",
         intelLeaf0(2),
         {0x7D4901, 0, 0, 0},
         {},
         statusOk,
         4 * MiB},
        {"leaf 2 ignores registers with bit 31 set",
         intelLeaf0(2),
         {0x01, static_cast<int>(0x800000EC), 0x49, 0},
         {},
         statusOk,
         4 * MiB},
        {"leaf 2 without a known descriptor",
         intelLeaf0(2),
         {0x2C01, 0, 0, 0},
         {},
         warnCacheSizeUnknown,
         0},
        {"leaf 2 that must be read twice",
         intelLeaf0(2),
         {0x7D02, 0, 0, 0},
         {},
         warnCacheSizeUnknown,
         0},
        {"leaf 2 with every register empty",
         intelLeaf0(2),
         {static_cast<int>(0x80000001), static_cast<int>(0x80000000), static_cast<int>(0x80000000),
          static_cast<int>(0x80000000)},
         {},
         warnCacheSizeUnknown,
         0},
        {"highest leaf below 2", intelLeaf0(1), {0x7D01, 0, 0, 0}, {}, warnNoCpuInfo, 0},
        {"not GenuineIntel",
         amdLeaf0(0xB),
         noLeaf2,
         {cacheLeaf(3, 16, 1, 64, 8192)},
         warnNoCpuInfo,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cpu = FakeCpu{};
        cpu.leaf(0, c.leaf0).leaf(2, c.leaf2);
        int subleaf = 0;
        // A subleaf past the end of the list reads as zeros, which is type 0 and ends the walk.
        for (const Regs& r : c.leaf4)
            cpu.leaf(4, r, subleaf++);
        orvale::cpu::resetCachedCpuValues();

        int size = -12345;
        EXPECT_EQ(simdGetLargestCacheSize(&size), c.expectedStatus);
        EXPECT_EQ(size, c.expectedSize);
    }
}

TEST_F(CpuFeaturesTest, largestCacheSizeIsProbedOnce)
{
    cpu.leaf(0, intelLeaf0(2)).leaf(2, {0x7D01, 0, 0, 0});
    int first = 0;
    EXPECT_EQ(simdGetLargestCacheSize(&first), statusOk);
    EXPECT_EQ(first, 2 * MiB);

    // Only the counter is cleared, not the library's cache, so the second query has to answer
    // without any CPUID call.
    cpu.cpuidCalls = 0;
    cpu.leaf(2, {0x4901, 0, 0, 0}); // a changed answer must not be seen
    int second = 0;
    EXPECT_EQ(simdGetLargestCacheSize(&second), statusOk);
    EXPECT_EQ(second, 2 * MiB);
    EXPECT_EQ(cpu.cpuidCalls, 0);
}

TEST_F(CpuFeaturesTest, largestCacheSizeChecksItsPointerFirst)
{
    EXPECT_EQ(simdGetLargestCacheSize(nullptr), statusNullPointer);
    EXPECT_EQ(cpu.cpuidCalls, 0);
    EXPECT_EQ(simdLookupLeaf2CacheSize(nullptr), -1);
}

TEST_F(CpuFeaturesTest, singlePurposeProbes)
{
    // Leaf 1 EBX holds 2 logical processors in bits 16 to 23; with EDX bit 28 that means
    // hyper-threading. Leaf 4 EAX holds the core count minus one from bit 26, so 5 gives 6 cores.
    // Leaf 0x80000000 names the highest extended leaf, which must reach 0x80000001 before its bit
    // 29 can answer for 64-bit mode.
    cpu.leaf(0, intelLeaf0(4))
        .leaf(1, {0x0600, 2 << 16, bit(0) | bit(20), bit(4) | bit(26) | bit(28)})
        .leaf(4, {(5 << 26) | 1, 0, 0, 0}, 0)
        .leaf(static_cast<int>(0x80000000u), {static_cast<int>(0x80000008u), 0, 0, 0})
        .leaf(static_cast<int>(0x80000001u), {0, 0, 0, bit(29)});
    EXPECT_EQ(simdHasTimeStampCounter(), 1);
    EXPECT_EQ(simdHasMmx(), 0);
    EXPECT_EQ(simdHasSse2(), 1);
    EXPECT_EQ(simdHasHyperThreading(), 1);
    EXPECT_EQ(simdHasSse3(), 1);
    EXPECT_EQ(simdHasSse41(), 0);
    EXPECT_EQ(simdHasSse42(), 1);
    EXPECT_EQ(simdHas64BitMode(), 1);
    EXPECT_EQ(simdCoresPerPackage(), 6);

    SimdCpuInfo info{};
    EXPECT_EQ(simdGetCpuInfo(&info), statusOk);
    EXPECT_EQ(info.family, 6);
    EXPECT_EQ(info.hasSse42, 1);
    EXPECT_EQ(info.has64BitMode, 1);
    EXPECT_EQ(info.coresPerPackage, 6);
    EXPECT_EQ(simdGetCpuInfo(nullptr), statusNullPointer);

    // One logical processor is no hyper-threading; without leaf 4 there is one core,
    // without the extended leaf no 64-bit answer.
    cpu.leaf(0, intelLeaf0(3))
        .leaf(1, {0x0600, 1 << 16, 0, bit(28)})
        .leaf(static_cast<int>(0x80000000u), {static_cast<int>(0x80000000u), 0, 0, 0});
    // The entries for leaf 4 and 0x80000001 are still in the table from above; the lowered highest
    // leaves keep them from being used.
    EXPECT_EQ(simdHasHyperThreading(), 0);
    EXPECT_EQ(simdCoresPerPackage(), 1);
    EXPECT_EQ(simdHas64BitMode(), 0);
}

TEST(CpuFeaturesHardware, everyX8664ProcessorHasSse2)
{
    std::uint64_t word = 0;
    int regs[4] = {};
    ASSERT_EQ(simdGetCpuFeatures(&word, regs), statusOk);
    EXPECT_NE(word & cpuFeatureSse2, 0u);
    EXPECT_EQ(simdHas64BitMode(), 1);
    int size = 0;
    const SimdStatus status = simdGetLargestCacheSize(&size);
    EXPECT_TRUE(status == statusOk || status == warnNoCpuInfo || status == warnCacheSizeUnknown);
    EXPECT_EQ(status == statusOk, size > 0);
}

TEST(FloatEnvironment, classifiesDoubles)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x;
        int isNan, isFinite;
    };
    // 4.9e-324 is the smallest denormal and 1.7e308 is close to the largest double; both are
    // finite. The sign of a NaN must not matter.
    const Case cases[] = {{0.0, 0, 1}, {-1.5, 0, 1}, {4.9e-324, 0, 1}, {1.7e308, 0, 1},
                          {inf, 0, 0}, {-inf, 0, 0}, {nan, 1, 0},      {-nan, 1, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(simdIsNan(c.x), c.isNan) << c.x;
        EXPECT_EQ(simdIsFinite(c.x), c.isFinite) << c.x;
    }
}

TEST(FloatEnvironment, mxcsrRoundingIsSetAndRestored)
{
    const unsigned original = simdGetMxcsr();
    // Rounding is in bits 13 and 14 of MXCSR; 3 means toward zero. The setter returns the previous
    // value.
    const unsigned old = simdSetMxcsrRounding(3);
    EXPECT_EQ(old, original);
    EXPECT_EQ((simdGetMxcsr() >> 13) & 3u, 3u);
    EXPECT_EQ(simdSetMxcsrBits(0, 3u << 13) & (3u << 13), 3u << 13);
    EXPECT_EQ((simdGetMxcsr() >> 13) & 3u, 0u);
    simdResetMxcsr();
    // 0x1F80 masks all exceptions and rounds to nearest. The low six bits are sticky exception
    // flags, so they are left out.
    EXPECT_EQ(simdGetMxcsr() & 0xFFC0u, 0x1F80u);
    simdSetMxcsr(original);
    EXPECT_EQ(simdGetMxcsr(), original);
}

TEST(FloatEnvironment, x87ControlTranslatesBothWays)
{
    const unsigned original = simdGetX87Control();
    // 0x037F masks all six exceptions, with precision 3 in bits 8 and 9 (64 bits) and rounding 0.
    // The denormal mask has no standard flag, so it is missing from the portable form but must
    // come back.
    const SimdPortableControl portable = simdX87ControlToPortable(0x037F); // processor default
    EXPECT_EQ(portable.maskedExceptions,
              FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT);
    EXPECT_EQ(portable.rounding, FE_TONEAREST);
    EXPECT_EQ(portable.precisionBits, 64);
    EXPECT_EQ(simdX87ControlFromPortable(portable), 0x037Fu);

    const SimdPortableControl chopped{FE_INEXACT, FE_TOWARDZERO, 53};
    // 0x0C00 is rounding toward zero, 0x0200 is 53-bit precision, 0x20 masks inexact, 0x02 masks
    // denormals and 0x40 is a reserved bit that is set in both results.
    EXPECT_EQ(simdX87ControlFromPortable(chopped), 0x0E62u);
    EXPECT_EQ(simdX87StatusToPortable(0x0021), FE_INVALID | FE_INEXACT);

    EXPECT_EQ(simdSetX87ControlBits(0x0C00, 0x0C00, 1), original);
    EXPECT_EQ(simdGetX87Control() & 0x0C00u, 0x0C00u);
    simdSetX87Control(original);
    EXPECT_EQ(simdGetX87Control(), original);
    // Reading with 1 clears the exception flags, so the next read finds none.
    simdGetX87Status(1);
    EXPECT_EQ(simdGetX87Status(0) & 0x3Fu, 0u);
}

} // namespace
