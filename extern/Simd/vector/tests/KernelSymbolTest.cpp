#include "ToolOutput.h"

#include <EntryTables.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

// The library's interface of kernels that nothing in the system calls, and
// every export of the members lists: every name the lists promise must be
// defined in the library, checked on its
// symbol table so a member that is declared but never built is caught.

namespace
{

std::set<std::string> definedSymbols()
{
    std::set<std::string> names;
    const std::string command = std::string(SIMD_NM) + " --defined-only --format=just-symbols " +
                                SIMD_VECTOR_LIBRARY + " 2>/dev/null";
    simdtest::forEachOutputLine(command,
                                [&](std::string name)
                                {
                                    while (!name.empty() &&
                                           (name.back() == '\n' || name.back() == ' '))
                                        name.pop_back();
                                    names.insert(name);
                                });
    return names;
}

TEST(SimdKernelSymbols, everyExportTheMembersListsNameIsDefined)
{
    const std::set<std::string> defined = definedSymbols();
    ASSERT_FALSE(defined.empty()) << "could not read the symbols of " << SIMD_VECTOR_LIBRARY;
    ASSERT_GT(std::size(orvale::simd::listedExports), 100u);
    for (const char* name : orvale::simd::listedExports)
        EXPECT_EQ(1u, defined.count(name)) << name << " is missing";
}

TEST(SimdKernelSymbols, everyNormKernelIsDefinedAndTheAvxBuildLacksThreeThresholdMembers)
{
    const std::set<std::string> defined = definedSymbols();
    ASSERT_FALSE(defined.empty()) << "could not read the symbols of " << SIMD_VECTOR_LIBRARY;
    std::vector<std::string> expected;
    // The norm kernels of the SSE4.1 and AVX builds.
    for (const char* kind : {"Float", "Double", "Int16"})
        for (const char* norm :
             {"normInf", "normL1", "sumSquares", "normInfDiff", "normL1Diff", "sumSquaresDiff"})
            for (const char* build : {"Sse41", "Avx"})
                expected.push_back(std::string(norm) + kind + build);
    // The logarithm kernels of the SSE4.1 and AVX builds.
    for (const char* base :
         {"lnFloatsChunk", "lnInt32Scaled", "lnInt32ScaledInPlace", "lnInt32ToInt16Scaled",
          "lnInt16Scaled", "lnInt16ScaledInPlace", "scaleFactorToFloat"})
        for (const char* build : {"Sse41", "Avx"})
            expected.push_back(std::string(base) + build);
    // The double and 16-bit value searches and the float sums of every build.
    for (const char* base : {"maxValueF32", "minValueF32", "maxValueF64", "minValueF64",
                             "maxValueS16", "minValueS16", "sumF32", "sumFastF32", "sumPreciseF32"})
        for (const char* build : {"Sse3", "Sse41", "Avx"})
            expected.push_back(std::string(base) + build);
    // The SSE4.1 build's absolute values and magnitudes beyond float, and the
    // chunk and index searches of the SSE builds.
    for (const char* name : {"absF32Sse3",
                             "absF64Sse3",
                             "absS16Sse3",
                             "absS32Sse3",
                             "maxInPlaceF32Sse3",
                             "meanF32Sse3",
                             "stdDevF32Sse3",
                             "maxBlockS16Sse3",
                             "minBlockS16Sse3",
                             "findFirstEqualS16Sse3",
                             "maxWithIndexF64Sse3",
                             "minWithIndexF64Sse3",
                             "maxInt16Sse41",
                             "minInt16Sse41",
                             "findInt16Sse41",
                             "maxDoubleWithIndexSse41",
                             "minDoubleWithIndexSse41",
                             "absDoublesSse41",
                             "absInt16SatSse41",
                             "absInt32SatSse41",
                             "magnitudeSplitFloatSse41",
                             "magnitudeDoubleSse41",
                             "magnitudeSplitDoubleSse41",
                             "absFloatsSse41"})
        expected.push_back(name);
    // The fast float sum's block step of the SSE builds.
    for (const char* build : {"Sse3", "Sse41"})
        expected.push_back(std::string("sumBlockF32") + build);
    for (const std::string& name : expected)
        EXPECT_EQ(1u, defined.count(name)) << name << " is missing";
    // The AVX build lacks three members.
    for (const char* name :
         {"simdReplaceAboveF32Avx", "simdLimitMagnitudeF32Avx", "simdLimitMagnitudeF64Avx"})
        EXPECT_EQ(0u, defined.count(name)) << name << " should not exist";
}

/** Kernels of the SSE3 and SSE4.1 builds that the AVX build lacks, without
    the suffix. */
const std::vector<std::string> sseBuildsOnly = {
    "divF64",
    "divC32",
    "divBlock4C32",
    "divC64",
    "divScaledS16",
    "divScaledS32",
    "divScaledS32ByS16",
    "divScaledU8",
    "divScaledCS16",
    "divConstScaledS16",
    "divConstScaledCS16",
    "divConstScaledU8",
    "divRevConstU16",
    "divRevConstF32",
    "sqrtF64",
    "sqrtC32",
    "sqrtC64",
    "sqrtScaledS16",
    "sqrtScaledU16",
    "sqrtScaledS32ToS16",
    "sqrtScaledS64ToS16",
    "lookupU8",
    "sqrtCS16",
    "sqrtScaledCS16",
    "sqrtScaledCS16Div",
    "stdDevFastF32",
    "stdDevPreciseF32",
    "sumF64",
    "sumS16",
    "sumCS16",
    "sumFastC32",
    "sumPreciseC32",
    "sumC64",
    "convertScaledF64ToS32",
    "convertScaledPairF64ToS32",
    "stdDevF64",
    "stdDevScaledS16",
};

TEST(SimdKernelSymbols, everyKernelOfTheSseBuildsOnlyIsDefinedThereAndNotInTheAvxBuild)
{
    const std::set<std::string> defined = definedSymbols();
    ASSERT_FALSE(defined.empty()) << "could not read the symbols of " << SIMD_VECTOR_LIBRARY;
    for (const std::string& base : sseBuildsOnly)
    {
        EXPECT_EQ(1u, defined.count(base + "Sse3")) << base << "Sse3 is missing";
        EXPECT_EQ(1u, defined.count(base + "Sse41")) << base << "Sse41 is missing";
        EXPECT_EQ(0u, defined.count(base + "Avx")) << base << "Avx should not exist";
    }
}

/** The remaining kernels the lists name, one per build that has it: searches,
    integer magnitudes and their block steps, logarithms, the SSE3 build's dot
    products, norms, complex products and float searches. */
const std::vector<std::string> namedKernels = {
    "blockMaxSse41",
    "blockMinSse41",
    "findFloatBitsSse41",
    "magnitudeInt16ToFloatSse41",
    "magnitudeInt16ScaledSse41",
    "magnitudeInt16ScaledAvx",
    "magnitudeSplitInt16ScaledSse41",
    "magnitudeSplitInt16ScaledAvx",
    "magnitudeInt32ScaledSse41",
    "magnitudeInt16BlockSse41",
    "magnitudeInt16BlockAvx",
    "magnitudeSplitInt16BlockSse41",
    "magnitudeSplitInt16BlockAvx",
    "lnDoublesSse41",
    "lnDoublesAvx",
    "lnDoublesToFloatsSse41",
    "lnDoublesToFloatsAvx",
    "expF32Sse3",
    "lnF64Sse3",
    "lnF64ToF32Sse3",
    "lnInPlaceF32Sse3",
    "lnScaledS16Sse3",
    "lnScaledInPlaceS16Sse3",
    "lnScaledS32Sse3",
    "lnScaledInPlaceS32Sse3",
    "lnScaledS32ToS16Sse3",
    "scaleFactorToF32Sse3",
    "dotF32Sse3",
    "dotF32C32Sse3",
    "dotC32Sse3",
    "findFirstEqualF32Sse3",
    "maxBlockF32Sse3",
    "minBlockF32Sse3",
    "maxValueCheckedF32Sse3",
    "minValueCheckedF32Sse3",
};

/** Kernels the SSE3 build and its alternate copy both hold, without the
    suffix. */
const std::vector<std::string> sse3AndAlternate = {
    "magnitudeSplitF32",   "magnitudeC64",
    "magnitudeSplitF64",   "magnitudeCS16ToF32",
    "magnitudeScaledCS16", "magnitudeScaledSplitS16",
    "magnitudeScaledCS32", "phaseC32",
    "phaseSplitF32",
};

TEST(SimdKernelSymbols, everyOtherNamedKernelOfTheFamiliesIsDefined)
{
    const std::set<std::string> defined = definedSymbols();
    ASSERT_FALSE(defined.empty()) << "could not read the symbols of " << SIMD_VECTOR_LIBRARY;
    std::vector<std::string> expected = namedKernels;
    for (const std::string& base : sse3AndAlternate)
    {
        expected.push_back(base + "Sse3");
        expected.push_back(base + "Sse3Alt");
    }
    expected.push_back("magnitudeC32Sse3Alt");
    // The byte-range fills and copies, and the routine that raises an exception flag.
    for (const char* name :
         {"zeroBytesAvx", "zeroBytesStreamingAvx", "fillWords32Avx", "fillWords16Avx",
          "fillBytesAvx", "copyBytesVectorAvx", "copyBytesStringMove", "raiseFpException"})
        expected.push_back(name);
    for (const std::string& name : expected)
        EXPECT_EQ(1u, defined.count(name)) << name << " is missing";
}

} // namespace
