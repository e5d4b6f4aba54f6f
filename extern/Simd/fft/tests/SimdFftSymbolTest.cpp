// The FFT library's routines under their names: every routine of the three
// builds must be defined in the built libraries (read from their symbol
// tables, with C++ names taken without their namespaces), and the small
// kernels the entries reach through the tables must be those named functions.

#include "SimdFftTestSupport.h"

#include "FftSmallKernelRoutines.h"
#include "FftSmallKernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
/** Defined function and data names of the libraries, without namespace
    qualifiers or parameter lists. */
std::set<std::string> definedNames()
{
    // A set merges equal names left once their scopes are stripped, so a later count() can only
    // give 0 or 1.
    std::set<std::string> names;
    for (const char* library : {SIMD_FFT_LIBRARY, SIMD_VECTOR_LIBRARY, VECTOR_FFT_BASE_LIBRARY})
    {
        // With -C the C++ names come out readable, and --defined-only drops symbols a library
        // merely refers to. Errors from the tool are discarded, so a library it cannot read simply
        // adds no names.
        const std::string command =
            std::string(SIMD_NM) + " -C --defined-only " + library + " 2>/dev/null";
        // The deleter runs pclose at the end of each pass, on the continue path as well, and is
        // not called for a null pipe.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe)
            continue;
        char line[4096];
        while (std::fgets(line, sizeof(line), pipe.get()) != nullptr)
        {
            // "address type name(parameters)"
            std::string text(line);
            // For a line such as "0000000000001a40 T simdFftInitAvx" the first space is at 16, the
            // type letter at 17, and the name starts at 19, which is type + 3.
            const size_t type = text.find(' ');
            // Blank lines and archive member headings without a space carry no symbol. The length
            // test also keeps substr from throwing when its start lies beyond the end of the text.
            if (type == std::string::npos || text.size() < type + 3)
                continue;
            std::string name = text.substr(type + 3);
            // The parameter list has to go before the search for "::", because parameter types can
            // be qualified too: "a::f(b::T*)" would otherwise shrink to "T*)" instead of "f". A
            // plain C or data name has no parenthesis and is cut at the newline.
            name = name.substr(0, name.find_first_of("(\n"));
            const size_t scope = name.rfind("::");
            if (scope != std::string::npos)
                name = name.substr(scope + 2);
            names.insert(name);
        }
    }
    return names;
}

/** Each family with the builds that hold it. */
struct Family
{
    const char* name;
    // Suffixes appended to name as they stand, so each one gives one expected symbol.
    std::vector<const char*> builds;
};

// These lists must stay above the families table. They are built at start-up in order of
// definition, and each row copies its list, so a list defined later would be copied while still
// empty.
const std::vector<const char*> all = {"Avx", "Sse41", "Sse3"};
const std::vector<const char*> sse = {"Sse41", "Sse3"};
const std::vector<const char*> avx = {"Avx"};
const std::vector<const char*> sse41 = {"Sse41"};

// A row stands for one symbol per build: {"copyBytes", all} asks for copyBytesAvx, copyBytesSse41
// and copyBytesSse3, while {"zeroBytesStreaming", avx} asks for zeroBytesStreamingAvx alone. A
// routine added to or dropped from a build needs its row changed here.
const Family families[] = {
    // Entries, set-up tables, split steps and the services the builds call.
    {"simdFftQuerySizes", all},
    {"simdFftInit", all},
    {"simdFftForward", all},
    {"simdFftInverse", all},
    {"clearBytes", all},
    {"buildSineTable", all},
    {"buildRadixTwiddles", all},
    {"buildRealPostTwiddles", all},
    {"buildRealPreTwiddles", all},
    {"fftRealPostProcess", all},
    {"fftRealPreProcess", all},
    {"simdMulScalar", all},
    {"zeroBytes", all},
    {"zeroBytesStreaming", avx},
    // Radix transforms, split formats and block kernels.
    {"fftRadixForward", all},
    {"fftRadixInverse", all},
    {"fftRadixSplitForward", all},
    {"fftRadixSplitInverse", all},
    {"fftRadixSplitCoreForward", avx},
    {"fftRadixSplitCoreInverse", avx},
    {"fftRadixCoreForward", avx},
    {"fftRadixCoreInverse", avx},
    {"fftBlockKernelForward", sse},
    {"fftBlockKernelInverse", sse},
    {"fftBlockKernelSplitForward", sse},
    {"fftBlockKernelSplitInverse", sse},
    {"fftFourColumnForward", sse41},
    {"fftFourColumnInverse", sse41},
    {"fftFourColumnSplitForward", sse41},
    {"fftFourColumnSplitInverse", sse41},
    {"fftRadix8CombineForward", sse41},
    {"fftRadix8CombineInverse", sse41},
    {"fftRadix8CombineSplitForward", sse41},
    {"fftRadix8CombineSplitInverse", sse41},
    {"fftRadix2PassForward", avx},
    {"fftRadix2PassInverse", avx},
    // The blocked path.
    {"blockedFftSizes", all},
    {"blockedFftSizesLevel", avx},
    {"blockedFftLevelSizes", sse},
    {"initBlockedFft", all},
    {"buildBlockedTwiddles", all},
    {"fftBlockedForward", all},
    {"fftBlockedInverse", all},
    {"fftBlockedForwardLevel", all},
    {"fftBlockedInverseLevel", all},
    {"radix4ColumnPassForward", avx},
    {"radix4ColumnPassInverse", avx},
    {"radix8ColumnPassForward", avx},
    {"radix8ColumnPassInverse", avx},
    {"fftColumnRadix4Forward", sse},
    {"fftColumnRadix4Inverse", sse},
    {"fftColumnRadix8Forward", sse},
    {"fftColumnRadix8Inverse", sse},
    // Moves: copies, gathers, scatters and permutations.
    {"copyBytes", all},
    {"copyBytesVector", all},
    {"gatherBlockColumns", avx},
    {"scatterBlockColumns", avx},
    {"fftGatherRows", sse},
    {"fftScatterRows", sse},
    {"fftGatherSplitRows", sse},
    {"fftScatterSplitRows", sse},
    {"bitReverseTile", avx},
    {"fftBitReverseInPlace", sse},
    {"fftBitReverseCopy", sse},
    {"fftBitReverseBySwapList", sse},
    {"fftBitReverseInPlaceReal", sse},
    {"fftBitReverseCopyReal", sse},
    {"fftBitReverseInPlaceDouble", sse},
    {"fftBitReverseCopyDouble", sse},
    {"fftBitReverseInPlaceComplexDouble", sse},
    {"fftBitReverseCopyComplexDouble", sse},
    {"fftBitReverseBySwapListReal", sse},
    {"fftBitReverseBySwapListNarrow", sse},
    {"fftBitReverseBySwapListUnaligned", sse},
    {"fftBitReverseBySwapListComplexDouble", sse},
    {"fftBitReverseCopyBySwapListReal", sse},
    {"fftBitReverseCopyBySwapList", sse},
    {"bitReverseInPlaceF32", avx},
    {"bitReverseCopyF32", avx},
    {"bitReverseInPlaceC32", avx},
    {"bitReverseCopyC32", avx},
    {"bitReverseInPlaceF64", avx},
    {"bitReverseCopyF64", avx},
    {"bitReverseInPlaceC64", avx},
    {"bitReverseCopyC64", avx},
    {"bitReverseByListInPlaceF32", avx},
    {"bitReverseByListInPlaceS32", avx},
    {"bitReverseByListCopyS32", avx},
    {"bitReverseByListInPlaceCS32", avx},
    {"bitReverseByListCopyCS32", avx},
    {"bitReverseByListInPlaceC32", avx},
    {"bitReverseByListInPlaceC64", avx},
};

/** The routines every build shares, without a suffix. */
const char* const shared[] = {
    "buildBitReverseTable", "buildBlockBitReverseTable", "buildBitReverseSwapList",
    "simdFftAllocWork",     "simdFftFreeWork",           "simdMallocAligned",
    "simdFreeAligned",      "fftRadix2CombineForward",   "fftRadix2CombineInverse",
    "fftSmallRealO0",       "fftSmallComplexO0",
};

/** Every small kernel's name: orders 0 and 1 serve both directions, the
    others come as forward, inverse and their scaled twins. */
std::vector<std::string> smallKernelNames()
{
    std::vector<std::string> names;
    struct Set
    {
        const char* kind;
        const char* infix; // O (AVX) or Order (SSE4.1, SSE3)
        const char* build;
        // Both ends are inclusive. Orders below firstNamed are left out of the names expected for
        // that build.
        int firstNamed, lastOrder;
    };
    const Set sets[] = {
        {"Real", "O", "Avx", 0, 5},       {"Complex", "O", "Avx", 0, 6},
        {"Real", "Order", "Sse41", 0, 5}, {"Complex", "Order", "Sse41", 0, 5},
        {"Real", "Order", "Sse3", 3, 5},  {"Complex", "Order", "Sse3", 2, 5},
    };
    for (const Set& set : sets)
    {
        const std::string stem = std::string("fftSmall") + set.kind;
        for (int order = set.firstNamed; order <= set.lastOrder; ++order)
        {
            // The tail joins infix, order and build, for example "O4Avx" or "Order3Sse41";
            // direction and scaling go between stem and tail.
            const std::string tail = set.infix + std::to_string(order) + set.build;
            if (order <= 1)
            {
                // Order 0 gets only its scaled name here, since its plain kernel has no build
                // suffix and is already listed in shared as fftSmallRealO0 or fftSmallComplexO0.
                if (order == 1)
                    names.push_back(stem + tail);
                names.push_back(stem + "Scaled" + tail);
                continue;
            }
            // Each order from 2 up gives four names, such as fftSmallRealForwardO4Avx,
            // fftSmallRealForwardScaledO4Avx and the same two with Inverse.
            for (const char* direction : {"Forward", "Inverse"})
                for (const char* scaled : {"", "Scaled"})
                    names.push_back(stem + direction + scaled + tail);
        }
    }
    return names;
}

// Expected names come from three sources: the shared list as written, families crossed with their
// builds, and the generated small kernel names. Each is then looked up in the set read from the
// libraries.
TEST(SimdFftSymbols, everyRoutineOfTheBuildsIsDefinedUnderItsName)
{
    const std::set<std::string> defined = definedNames();
    // If the symbol tool or the library paths do not work, the set is nearly empty. Stopping here
    // gives one clear message instead of a failure for every expected name.
    ASSERT_GT(defined.size(), 100u) << "could not read the libraries' symbols";
    std::vector<std::string> expected(std::begin(shared), std::end(shared));
    for (const Family& family : families)
        for (const char* build : family.builds)
            expected.push_back(std::string(family.name) + build);
    const std::vector<std::string> small = smallKernelNames();
    expected.insert(expected.end(), small.begin(), small.end());
    // This guards the generator itself, as a shortened range would quietly check less. Orders 0, 1
    // and each higher one give 1, 2 and 4 names: AVX 19 real and 23 complex, SSE4.1 19 and 19,
    // SSE3 12 and 16, together 108.
    EXPECT_EQ(small.size(), 108u);
    // EXPECT rather than ASSERT lets one run report all the missing names.
    for (const std::string& name : expected)
        EXPECT_EQ(defined.count(name), 1u) << name << " is missing";
}

// The indices spell out the table layout. Each direction holds real plain, real scaled, complex
// plain and complex scaled kernels in that order, with the order as offset in its group. AVX
// groups have 6, 6, 7 and 7 slots, so inverse starts at 26; the SSE tables have four groups of 6,
// so inverse starts at 24.
TEST(SimdFftSymbols, kernelTablesHoldTheNamedKernels)
{
    using orvale::simd::fft::simdFftSmallKernelsAvx;
    using orvale::simd::fft::simdFftSmallKernelsSse3;
    using orvale::simd::fft::simdFftSmallKernelsSse41;
    // A few slots of each kind, each direction and each build, by name.
    EXPECT_EQ(simdFftSmallKernelsAvx[1].plain, fftSmallRealO1Avx);
    // Order 1 has no separate inverse, so the inverse half repeats the forward half's function.
    EXPECT_EQ(simdFftSmallKernelsAvx[26 + 1].plain, fftSmallRealO1Avx);
    EXPECT_EQ(simdFftSmallKernelsAvx[4].plain, fftSmallRealForwardO4Avx);
    EXPECT_EQ(simdFftSmallKernelsAvx[6].scaled, fftSmallRealScaledO0Avx);
    // Slot 10 of the inverse half is 6 + 4: past the six plain real kernels, then order 4 of the
    // scaled ones.
    EXPECT_EQ(simdFftSmallKernelsAvx[26 + 10].scaled, fftSmallRealInverseScaledO4Avx);
    EXPECT_EQ(simdFftSmallKernelsAvx[12 + 6].plain, fftSmallComplexForwardO6Avx);
    // Complex scaled kernels start at 6 + 6 + 7 = 19 in the AVX table, because its complex groups
    // run up to order 6.
    EXPECT_EQ(simdFftSmallKernelsAvx[26 + 19 + 6].scaled, fftSmallComplexInverseScaledO6Avx);
    EXPECT_EQ(simdFftSmallKernelsSse41[3].plain, fftSmallRealForwardOrder3Sse41);
    EXPECT_EQ(simdFftSmallKernelsSse41[24 + 11].scaled, fftSmallRealInverseScaledOrder5Sse41);
    EXPECT_EQ(simdFftSmallKernelsSse41[12 + 5].plain, fftSmallComplexForwardOrder5Sse41);
    // With six slots in each group, complex scaled starts at 18 here, against 19 for AVX.
    EXPECT_EQ(simdFftSmallKernelsSse41[24 + 18 + 4].scaled,
              fftSmallComplexInverseScaledOrder4Sse41);
    EXPECT_EQ(simdFftSmallKernelsSse3[3].plain, fftSmallRealForwardOrder3Sse3);
    EXPECT_EQ(simdFftSmallKernelsSse3[24 + 11].scaled, fftSmallRealInverseScaledOrder5Sse3);
    EXPECT_EQ(simdFftSmallKernelsSse3[12 + 2].plain, fftSmallComplexForwardOrder2Sse3);
    EXPECT_EQ(simdFftSmallKernelsSse3[24 + 18 + 5].scaled, fftSmallComplexInverseScaledOrder5Sse3);
    // The SSE3 build holds its own copies where the SSE4.1 kernels are meant.
    EXPECT_NE(simdFftSmallKernelsSse3[1].plain, fftSmallRealOrder1Sse41);
    // The plain order 0 kernel is the one without a build suffix, so the table points at the
    // shared function.
    EXPECT_EQ(simdFftSmallKernelsSse3[0].plain, orvale::simd::fft::fftSmallRealO0);
}
} // namespace
