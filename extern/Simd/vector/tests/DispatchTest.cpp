/*
 * Checks that the dispatch tables and stubs lead to the intended SSE3, alternate, SSE4.1 and AVX
 * builds, and that builds meant to be interchangeable return identical bits. Inputs come from
 * seeded generators, with awkward values planted at fixed places, so each run sees the same data.
 * Results are compared as bytes, because NaN never equals itself and -0 equals +0 under
 * floating-point comparison. The last tests cover argument checking, and then add and subtract
 * over many lengths and alignments with guard bytes around the destination.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"
#include "KernelExports.h"

#include <Simd/SimdDispatch.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdMagnitude.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{

using simdtest::Build;
using ThreeOperand = int (*)(const float*, const float*, float*, int);

// Returns n complex values as 2n interleaved floats. The highest planted index is 14, so n must be
// at least 8.
std::vector<float> complexData(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    std::vector<float> v(2 * n);
    for (float& x : v)
        x = u(rng);
    // Tiny, zero, infinite and NaN parts send groups down their careful paths.
    v[2] = 1e-30f;
    // Read from v[0], indexes 2 and 3 are both parts of value 1, 6 and 7 make value 3 zero, 11 is
    // the imaginary part of value 5 and 14 the real part of value 7. A caller that starts one
    // float later sees the pairs split: the tiny parts then belong to values 0 and 1.
    v[3] = 2e-30f;
    v[6] = 0.0f;
    v[7] = 0.0f;
    v[11] = std::numeric_limits<float>::infinity();
    v[14] = std::numeric_limits<float>::quiet_NaN();
    return v;
}

// A build is chosen by its index alone, so swapping two rows would run the wrong code without any
// compile error. Add and subtract return to their SSE3 entries at position 4, where magnitude and
// phase have SSE4.1 ones.
TEST(SimdDispatch, tablesHoldTheirBuildsByPosition)
{
    const SimdComplexEntry add[6] = {simdComplexAddSse3, simdComplexAddSse3, simdComplexAddSse3,
                                     simdComplexAddSse3, simdComplexAddSse3, simdComplexAddAvx};
    const SimdComplexEntry sub[6] = {simdComplexSubSse3,    simdComplexSubSse3,
                                     simdComplexSubSse3Alt, simdComplexSubSse3Alt,
                                     simdComplexSubSse3,    simdComplexSubAvx};
    const SimdUnaryEntry magnitude[6] = {simdMagnitudeSse3,    simdMagnitudeSse3,
                                         simdMagnitudeSse3Alt, simdMagnitudeSse3Alt,
                                         simdMagnitudeSse41,   simdMagnitudeAvx};
    const SimdUnaryEntry phase[6] = {simdPhaseSse3,    simdPhaseSse3,  simdPhaseSse3Alt,
                                     simdPhaseSse3Alt, simdPhaseSse41, simdPhaseAvx};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(simdComplexAddDispatchTable[i], add[i]) << "position " << i;
        EXPECT_EQ(simdComplexSubDispatchTable[i], sub[i]) << "position " << i;
        EXPECT_EQ(simdMagnitudeDispatchTable[i], magnitude[i]) << "position " << i;
        EXPECT_EQ(simdPhaseDispatchTable[i], phase[i]) << "position " << i;
    }
    // Index 0 selects the first position, which holds the SSE3 entry in all four tables. The stub
    // comparisons in the next test rely on this.
    EXPECT_EQ(simdBuildIndex, 0);
}

TEST(SimdDispatch, stubsRunTheSse3BuildAndTheAlternateBuildMatchesItBitForBit)
{
    // 37 is not a multiple of 4 or 8, so a run in vector-sized groups leaves a remainder.
    const int n = 37;
    const std::vector<float> src = complexData(n, 1);
    std::vector<float> expected(n), got(n), alternate(n);

    ASSERT_EQ(simdMagnitudeSse3(src.data(), expected.data(), n), statusOk);
    ASSERT_EQ(simdMagnitudeDispatch(src.data(), got.data(), n), statusOk);
    ASSERT_EQ(simdMagnitudeSse3Alt(src.data(), alternate.data(), n), statusOk);
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), 4 * n), 0) << "magnitude stub";
    EXPECT_EQ(std::memcmp(alternate.data(), expected.data(), 4 * n), 0) << "magnitude Sse3Alt";

    // This overwrites expected, so the magnitude comparisons have to be finished by now.
    ASSERT_EQ(simdPhaseSse3(src.data(), expected.data(), n), statusOk);
    ASSERT_EQ(simdPhaseDispatch(src.data(), got.data(), n), statusOk);
    ASSERT_EQ(simdPhaseSse3Alt(src.data(), alternate.data(), n), statusOk);
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), 4 * n), 0) << "phase stub";
    EXPECT_EQ(std::memcmp(alternate.data(), expected.data(), 4 * n), 0) << "phase Sse3Alt";

    // The split kernel takes real and imaginary parts in separate arrays. Its answer is held
    // against the interleaved phase still in expected, so this must stay after the phase calls.
    std::vector<float> re(n), im(n);
    for (int k = 0; k < n; ++k)
    {
        re[k] = src[2 * k];
        im[k] = src[2 * k + 1];
    }
    phaseSplitF32Sse3Alt(re.data(), im.data(), alternate.data(), n);
    EXPECT_EQ(std::memcmp(alternate.data(), expected.data(), 4 * n), 0) << "split phase Sse3Alt";

    // A count of 1 means one complex value, that is two floats. Subtraction gives b - a: 10 - 1 =
    // 9 and 20 - 2 = 18. Swapped operands would give -9 and -18.
    const float a[2] = {1.0f, 2.0f}, b[2] = {10.0f, 20.0f};
    float dst[2];
    ASSERT_EQ(simdComplexSubDispatch(a, b, dst, 1), statusOk);
    EXPECT_EQ(dst[0], 9.0f) << "the second operand minus the first";
    EXPECT_EQ(dst[1], 18.0f);
    ASSERT_EQ(simdComplexAddDispatch(a, b, dst, 1), statusOk);
    EXPECT_EQ(dst[0], 11.0f);
    EXPECT_EQ(dst[1], 22.0f);
}

/** One kernel run on the shared inputs by the SSE3 build (alternate false) or
    the alternate build, its results as bytes. */
struct AlternatePair
{
    const char* name;
    // The closures capture the test's arrays by reference, so they may only be called while that
    // test is running.
    std::function<std::vector<unsigned char>(bool alternate)> run;
};

// Brings float, double and integer results to one type, so a single vector comparison serves every
// kernel and tests bits, not values.
template <typename T>
std::vector<unsigned char> bytesOf(const std::vector<T>& v)
{
    std::vector<unsigned char> b(sizeof(T) * v.size());
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// The alternate build's kernels: each gives its SSE3 counterpart's bits on
// data that sends groups down every path (tiny, zero, infinite and NaN parts,
// 16-bit extremes), with source and destination off their vector boundaries.
TEST(SimdDispatch, everyAlternateKernelEqualsItsSse3CounterpartBitForBit)
{
    const int n = 37;
    const std::vector<float> c32 = complexData(n + 1, 5);
    const float* z = c32.data() + 1; // 4 bytes past the allocation's alignment
    std::vector<float> re(n), im(n);
    // The extra element leaves room to start at index 1, which puts the data one element off the
    // start of the allocation.
    std::vector<double> c64(2 * n + 1), re64(n), im64(n);
    std::vector<std::int16_t> cs16(2 * n + 1), re16(n), im16(n);
    std::vector<std::int32_t> cs32(2 * n);
    for (int k = 0; k < n; ++k)
    {
        re[k] = z[2 * k];
        im[k] = z[2 * k + 1];
        // The factor moves the data far up the double range while squares stay finite: a part of 5
        // becomes 5e150, whose square is 2.5e301. Infinity and NaN pass through unchanged.
        c64[2 * k + 1] = re64[k] = z[2 * k] * 1e150;
        c64[2 * k + 2] = im64[k] = z[2 * k + 1] * 1e150;
        // Where k is a multiple of 15 both parts are -32768, giving a magnitude near 46341, more
        // than 16 bits can hold. The product also passes 32767 near the end: k = 34 gives 33218,
        // which narrows to -32318.
        cs16[2 * k + 1] = re16[k] = static_cast<std::int16_t>(k % 3 == 0 ? -32768 : 977 * k);
        cs16[2 * k + 2] = im16[k] = static_cast<std::int16_t>(k % 5 == 0 ? -32768 : -331 * k);
        // Both parts are INT32_MIN when k is a multiple of 12, so the unscaled magnitude, about
        // 3.04e9, exceeds the 32-bit range.
        cs32[2 * k] = k % 4 == 0 ? INT32_MIN : 123457 * k;
        cs32[2 * k + 1] = k % 6 == 0 ? INT32_MIN : -98765 * k;
    }
    const AlternatePair pairs[] = {
        {"magnitudeC32",
         [&](bool alt)
         {
             // The kernel writes from index 1 and the whole array is compared, so d[0] must stay
             // zero in both runs. A stray write there by just one build shows up as a difference.
             std::vector<float> d(n + 1);
             if (alt)
                 magnitudeC32Sse3Alt(z, d.data() + 1, n);
             else
                 simdMagnitudeSse3(z, d.data() + 1, n);
             return bytesOf(d);
         }},
        {"phaseC32",
         [&](bool alt)
         {
             std::vector<float> d(n + 1);
             (alt ? phaseC32Sse3Alt : phaseC32Sse3)(z, d.data() + 1, n);
             return bytesOf(d);
         }},
        {"magnitudeSplitF32",
         [&](bool alt)
         {
             std::vector<float> d(n + 1);
             (alt ? magnitudeSplitF32Sse3Alt : magnitudeSplitF32Sse3)(re.data(), im.data(),
                                                                      d.data() + 1, n);
             return bytesOf(d);
         }},
        {"magnitudeC64",
         [&](bool alt)
         {
             std::vector<double> d(n + 1);
             (alt ? magnitudeC64Sse3Alt : magnitudeC64Sse3)(c64.data() + 1, d.data() + 1, n);
             return bytesOf(d);
         }},
        {"magnitudeSplitF64",
         [&](bool alt)
         {
             std::vector<double> d(n + 1);
             (alt ? magnitudeSplitF64Sse3Alt : magnitudeSplitF64Sse3)(re64.data(), im64.data(),
                                                                      d.data(), n);
             return bytesOf(d);
         }},
        {"magnitudeCS16ToF32",
         [&](bool alt)
         {
             std::vector<float> d(n + 1);
             (alt ? magnitudeCS16ToF32Sse3Alt : magnitudeCS16ToF32Sse3)(cs16.data() + 1,
                                                                        d.data() + 1, n);
             return bytesOf(d);
         }},
        {"magnitudeScaledCS16",
         [&](bool alt)
         {
             std::vector<std::int16_t> d;
             // Each setting of the last argument (negative, zero and positive) gets its own n
             // results. They are appended in order, so one comparison covers all three.
             for (int f : {-2, 0, 3})
             {
                 std::vector<std::int16_t> part(n);
                 (alt ? magnitudeScaledCS16Sse3Alt : magnitudeScaledCS16Sse3)(cs16.data() + 1,
                                                                              part.data(), n, f);
                 d.insert(d.end(), part.begin(), part.end());
             }
             return bytesOf(d);
         }},
        {"magnitudeScaledSplitS16",
         [&](bool alt)
         {
             std::vector<std::int16_t> d;
             for (int f : {-2, 0, 3})
             {
                 std::vector<std::int16_t> part(n);
                 (alt ? magnitudeScaledSplitS16Sse3Alt
                      : magnitudeScaledSplitS16Sse3)(re16.data(), im16.data(), part.data(), n, f);
                 d.insert(d.end(), part.begin(), part.end());
             }
             return bytesOf(d);
         }},
        {"magnitudeScaledCS32",
         [&](bool alt)
         {
             std::vector<std::int32_t> d;
             for (int f : {-1, 0, 5})
             {
                 std::vector<std::int32_t> part(n);
                 (alt ? magnitudeScaledCS32Sse3Alt : magnitudeScaledCS32Sse3)(cs32.data(),
                                                                              part.data(), n, f);
                 d.insert(d.end(), part.begin(), part.end());
             }
             return bytesOf(d);
         }},
    };
    // Each closure allocates fresh destinations, so neither run can see what the other left
    // behind.
    for (const AlternatePair& pair : pairs)
        EXPECT_EQ(pair.run(false), pair.run(true)) << pair.name;
}

TEST(SimdDispatch, complexEntriesCheckTheCountFirst)
{
    const float a[2] = {1.0f, 2.0f};
    float dst[2] = {-1.0f, -1.0f};
    std::vector<ThreeOperand> entries{simdComplexAddSse3, simdComplexSubSse3,
                                      simdComplexSubSse3Alt};
    // The AVX entries join only where the processor has AVX, since calling them elsewhere would
    // raise an illegal-instruction fault.
    if (__builtin_cpu_supports("avx"))
    {
        entries.push_back(simdComplexAddAvx);
        entries.push_back(simdComplexSubAvx);
    }
    for (ThreeOperand f : entries)
    {
        // Null pointers with a zero count report the length, which proves the count is tested
        // before the pointers.
        EXPECT_EQ(f(nullptr, nullptr, nullptr, 0), statusBadLength);
        EXPECT_EQ(f(nullptr, a, dst, 1), statusNullPointer);
        EXPECT_EQ(f(a, a, nullptr, 1), statusNullPointer);
        // 2 * 2^30 is 2^31, one more than the largest int. The call has to be refused before any
        // access, as dst holds just two floats.
        EXPECT_EQ(f(a, a, dst, 1 << 30), statusBadLength) << "2n leaves the 32-bit range";
        EXPECT_EQ(f(a, a, dst, -1), statusBadLength);
        EXPECT_EQ(dst[0], -1.0f);
    }
    // Magnitude and phase check in the opposite order: a null pointer wins over a zero count, and
    // the length is reported once both pointers are valid.
    EXPECT_EQ(simdMagnitudeSse3Alt(nullptr, dst, 0), statusNullPointer);
    EXPECT_EQ(simdPhaseSse3Alt(a, nullptr, 0), statusNullPointer);
    EXPECT_EQ(simdMagnitudeSse3Alt(a, dst, 0), statusBadLength);
}

// Short, odd-byte, head-peeling and streaming (more than 10922 blocks of 8)
// destinations: every path gives the plain loop's sums, and nothing past n.
TEST(SimdDispatch, addAndSubtractEqualThePlainLoopOnEveryPath)
{
    struct Entry
    {
        const char* name;
        ThreeOperand f;
        // When set, the expected value is the second operand minus the first, as in the complex
        // entries.
        bool subtract;
    };
    std::vector<Entry> entries{{"simdAddSse3", simdAddSse3, false},
                               {"simdSubSse3", simdSubSse3, true},
                               {"simdSubSse3Alt", simdSubSse3Alt, true}};
    if (__builtin_cpu_supports("avx"))
    {
        entries.push_back({"simdAddAvx", simdAddAvx, false});
        entries.push_back({"simdSubAvx", simdSubAvx, true});
    }
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1e3f, 1e3f);
    // 87384 is 8 * 10923, the smallest multiple of 8 above 10922 blocks. The extra 40 leaves room
    // for the longest run, 87384 + 37, and the 8 added below covers the source offset.
    const int most = 87384 + 40;
    std::vector<float> a(most + 8), b(most + 8);
    for (int i = 0; i < most + 8; ++i)
    {
        a[i] = u(rng);
        b[i] = u(rng);
    }
    // The slack holds up to 31 bytes of alignment, an offset of up to 20 and the 32 guard bytes
    // behind the data.
    std::vector<unsigned char> out(4 * (most + 32) + 64);
    unsigned char* base = out.data();
    while ((reinterpret_cast<std::uintptr_t>(base) & 31) != 0)
        ++base;
    // Offset 2 can never reach a vector boundary by stepping whole floats, while the multiples of
    // 4 can: from 12, one float reaches 16 and five reach 32.
    for (const Entry& e : entries)
        for (int n : {1, 7, 10, 11, 12, 19, 40, 41, 1000, 87384, 87384 + 37})
            for (int byteOffset : {0, 2, 4, 12, 20})
                for (int srcOffset : {0, 1})
                {
                    // Refilled for each call, so bytes written by an earlier, longer run cannot
                    // pass for results or spoil the guards.
                    std::fill(out.begin(), out.end(), 0xCD);
                    float* dst = reinterpret_cast<float*>(base + byteOffset);
                    const float* x = a.data() + srcOffset;
                    // y starts at 1 when x starts at 0 and the other way round, so the two sources
                    // never share an alignment.
                    const float* y = b.data() + 1 - srcOffset;
                    ASSERT_EQ(e.f(x, y, dst, n), statusOk);
                    bool same = true;
                    for (int i = 0; i < n && same; ++i)
                    {
                        const float expected = e.subtract ? y[i] - x[i] : x[i] + y[i];
                        float got;
                        // dst may sit at 2 bytes past a float boundary, where reading it as a
                        // float would be undefined. Copying the bytes avoids that.
                        std::memcpy(&got, reinterpret_cast<unsigned char*>(dst) + 4 * i, 4);
                        same = std::memcmp(&got, &expected, 4) == 0;
                    }
                    EXPECT_TRUE(same) << e.name << " n " << n << " byte offset " << byteOffset;
                    const unsigned char* past = reinterpret_cast<unsigned char*>(dst) + 4 * n;
                    // The front guard is the byteOffset bytes before dst, so at offset 0 only the
                    // 32 bytes behind the data are checked.
                    bool guarded = true;
                    for (int i = 0; i < byteOffset; ++i)
                        guarded = guarded && base[i] == 0xCD;
                    for (int i = 0; i < 32; ++i)
                        guarded = guarded && past[i] == 0xCD;
                    EXPECT_TRUE(guarded) << e.name << " wrote outside n " << n;
                }
}

} // namespace
