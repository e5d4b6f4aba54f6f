/*
 * Holds the minimum and maximum searches over doubles, 16-bit integers and floats to one template
 * scan. The value-only kernels come from each runnable build's table, while the searches that
 * report an index over doubles are gathered by indexSearches behind one signature. Random data
 * covers lengths and start positions, tables of cases cover ties and NaN, and the last two tests
 * call block searches and finders directly by name. SSE4.1 functions called by name run only after
 * a CPU check.
 */
#include "EntryDeclarations.h"

#include "BuildSet.h"

#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The double and 16-bit searches of every build against the sequential scan:
// m = src[0], and an element replaces m (and its index) only when it compares
// strictly beyond it.

namespace
{

using simdtest::Build;

// Needs n >= 1, since src[0] is read before the loop. For {3, 7, 7, 1} it returns {7, 1} as the
// maximum and {1, 3} as the minimum. A NaN after the first element fails both comparisons and is
// skipped.
template <typename T>
std::pair<T, int> scan(const T* src, int n, bool isMax)
{
    T m = src[0];
    int k = 0;
    for (int i = 1; i < n; ++i)
        if (isMax ? src[i] > m : src[i] < m)
        {
            m = src[i];
            k = i;
        }
    return {m, k};
}

using ValueF64 = void (*)(const double*, long long, double*);
using ValueS16 = void (*)(const std::int16_t*, long long, std::int16_t*);

// These kernels return void, so there is no status to check and callers must pass a valid length
// themselves.
ValueF64 valueF64(Build b, bool isMax)
{
    return isMax ? simdtest::kernels(b).maxValueF64 : simdtest::kernels(b).minValueF64;
}

ValueS16 valueS16(Build b, bool isMax)
{
    return isMax ? simdtest::kernels(b).maxValueS16 : simdtest::kernels(b).minValueS16;
}

// Adapts the unsigned length parameter to the IndexSearch signature, since calling through a
// pointer of another function type would be undefined. A negative n would turn into a huge length,
// so it must not reach this point.
void maxWithIndexSse3(const double* s, int n, double* out, int* index)
{
    maxWithIndexF64Sse3(s, static_cast<unsigned>(n), out, index);
}

void minWithIndexSse3(const double* s, int n, double* out, int* index)
{
    minWithIndexF64Sse3(s, static_cast<unsigned>(n), out, index);
}

using IndexSearch = void (*)(const double*, int, double*, int*);

/** The two index searches over doubles, whatever the build that has them. */
std::vector<std::pair<const char*, IndexSearch>> indexSearches(bool isMax)
{
    std::vector<std::pair<const char*, IndexSearch>> searches{
        {"SSE3", isMax ? maxWithIndexSse3 : minWithIndexSse3}};
    // The SSE4.1 functions may be run only on a CPU that has those instructions; elsewhere the
    // list holds the SSE3 entry alone.
    if (__builtin_cpu_supports("sse4.1"))
        searches.push_back({"SSE4.1", isMax ? maxDoubleWithIndexSse41 : minDoubleWithIndexSse41});
    return searches;
}

// The random test reads up to start 7 plus the length from arrays of 4200 elements, so an entry
// here must not exceed 4193. The largest now, 4103, ends at 4110.
const int lengths[] = {1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 34, 2056, 4103};

TEST(SimdSearchWide, valueAndIndexSearchesMatchTheScanAtEveryLengthAndStart)
{
    std::mt19937 rng(104);
    std::uniform_real_distribution<double> any(-1e3, 1e3);
    std::uniform_int_distribution<int> anyShort(-32768, 32767);
    std::vector<double> d(4200);
    std::vector<std::int16_t> s(4200);
    // Rounding leaves whole numbers from -1000 to 1000. Something like -0.3 becomes -0.0, so both
    // zeros may occur; EXPECT_EQ treats them as equal.
    for (double& x : d)
        x = std::round(any(rng)); // repeated values, so ties happen
    // Integer division by 64 leaves -512 to 511, so 4200 draws are bound to repeat values.
    for (auto& x : s)
        x = static_cast<std::int16_t>(anyShort(rng) / 64);
    for (bool isMax : {true, false})
        for (int n : lengths)
            for (int start = 0; start < 8; ++start)
            {
                SCOPED_TRACE(::testing::Message()
                             << (isMax ? "max" : "min") << " n " << n << " start " << start);
                const double* src = d.data() + start;
                const std::int16_t* src16 = s.data() + start;
                const auto [m, k] = scan(src, n, isMax);
                const auto expected16 = scan(src16, n, isMax).first;
                for (Build b : simdtest::runnableBuilds())
                {
                    double got = 0;
                    std::int16_t got16 = 0;
                    valueF64(b, isMax)(src, n, &got);
                    valueS16(b, isMax)(src16, n, &got16);
                    EXPECT_EQ(m, got) << simdtest::buildName(b);
                    EXPECT_EQ(expected16, got16) << simdtest::buildName(b);
                }
                for (const auto& [name, search] : indexSearches(isMax))
                {
                    double got = 0;
                    int index = -1;
                    search(src, n, &got, &index);
                    EXPECT_EQ(m, got) << name;
                    EXPECT_EQ(k, index) << name;
                }
            }
}

// A NaN in value stands for a NaN of any payload, because the check below uses isnan there.
struct SearchCase
{
    const char* what;
    std::vector<double> values;
    bool isMax;
    double value;
    int index;
};

// The background (i * 37) % 101 stays within 0 to 100, so a peak of 500 is the strict maximum
// wherever it is placed. The positions in at must lie in [0, n), as they are written without a
// check.
std::vector<double> withPeaks(int n, std::vector<int> at, double peak)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = (i * 37) % 101;
    for (int i : at)
        v[static_cast<size_t>(i)] = peak;
    return v;
}

TEST(SimdSearchWide, indexSearchEdgeCasesReportTheFirstOccurrence)
{
    const SearchCase cases[] = {
        {"{3, 7, 7, 1}: max", {3, 7, 7, 1}, true, 7, 1},
        {"{3, 7, 7, 1}: min", {3, 7, 7, 1}, false, 1, 3},
        {"all equal", std::vector<double>(40, 2.5), true, 2.5, 0},
        {"n = 33, maximum last", withPeaks(33, {32}, 500), true, 500, 32},
        {"n = 34, maximum last", withPeaks(34, {33}, 500), true, 500, 33},
        {"5000 with the maximum at 100 and 4500", withPeaks(5000, {100, 4500}, 500), true, 500,
         100},
        {"5000 with the maximum at 4097 and 4500", withPeaks(5000, {4097, 4500}, 500), true, 500,
         4097},
        {"40 with the maximum at 9 and 2", withPeaks(40, {9, 2}, 500), true, 500, 2},
        {"NaN elements never become the result", {1, NAN, 5, NAN, 2}, true, 5, 2},
        {"a NaN first element stays the result", {NAN, 1, 5}, true, NAN, 0},
    };
    for (const SearchCase& c : cases)
        for (const auto& [name, search] : indexSearches(c.isMax))
        {
            double got = 0;
            int index = -1;
            search(c.values.data(), static_cast<int>(c.values.size()), &got, &index);
            // NaN compares unequal to itself, so EXPECT_EQ could not pass for this case.
            if (std::isnan(c.value))
            {
                EXPECT_TRUE(std::isnan(got)) << name << ": " << c.what;
            }
            else
            {
                EXPECT_EQ(c.value, got) << name << ": " << c.what;
            }
            EXPECT_EQ(c.index, index) << name << ": " << c.what;
            double v = 0;
            for (Build b : simdtest::runnableBuilds())
            {
                valueF64(b, c.isMax)(c.values.data(), static_cast<long long>(c.values.size()), &v);
                if (std::isnan(c.value))
                {
                    EXPECT_TRUE(std::isnan(v)) << simdtest::buildName(b) << ": " << c.what;
                }
                else
                {
                    EXPECT_EQ(c.value, v) << simdtest::buildName(b) << ": " << c.what;
                }
            }
        }
    // Of two zeros the first is reported, bit for bit.
    const double zeros[2] = {-0.0, 0.0};
    for (const auto& [name, search] : indexSearches(true))
    {
        double got = 1;
        int index = -1;
        search(zeros, 2, &got, &index);
        EXPECT_EQ(0, index) << name;
        // The sign has to be tested on its own, because -0.0 == 0.0 would let the second zero
        // through. Starting got at 1 makes a search that writes nothing fail here.
        EXPECT_TRUE(std::signbit(got)) << name;
    }
}

TEST(SimdSearchWide, sixteenBitChunkSearchesFindTheExtremumAndItsFirstIndex)
{
    alignas(16) std::int16_t chunk[2048];
    // The background runs from -1000 to 999, which leaves the 16-bit limits planted below as the
    // only extremes.
    for (int i = 0; i < 2048; ++i)
        chunk[i] = static_cast<std::int16_t>((i * 91) % 2000 - 1000);
    chunk[1500] = 32767;
    chunk[1900] = 32767;
    chunk[700] = -32768;
    EXPECT_EQ(32767, maxBlockS16Sse3(chunk, 2048));
    EXPECT_EQ(-32768, minBlockS16Sse3(chunk, 2048));
    // The finder is given no length, so the values asked for are ones the chunk holds. 32767
    // stands at 1500 and 1900, and the earlier place is expected.
    EXPECT_EQ(1500, findFirstEqualS16Sse3(chunk, 32767));
    EXPECT_EQ(700, findFirstEqualS16Sse3(chunk, -32768));
    // The first 16 elements climb from -1000 to 365 without wrapping. A search that ignored the
    // length would find -32768 at 700 instead.
    EXPECT_EQ(-1000, minBlockS16Sse3(chunk, 16)); // the first 16 alone
    if (__builtin_cpu_supports("sse4.1"))
    {
        EXPECT_EQ(32767, maxInt16Sse41(chunk, 2048));
        EXPECT_EQ(-32768, minInt16Sse41(chunk, 2048));
        EXPECT_EQ(1500, findInt16Sse41(chunk, 32767));
    }
}

TEST(SimdSearchWide, floatSearchKernelsUnderTheirOwnNamesFollowTheScan)
{
    alignas(16) float x[4104];
    for (int i = 0; i < 4104; ++i)
        x[i] = static_cast<float>((i * 7919) % 1000) - 500.0f;
    // The NaN lies inside the range from length 4 upwards and must be passed over. x[0] is -500,
    // so the expected value is never NaN and EXPECT_EQ can be used throughout.
    x[3] = NAN;
    for (bool isMax : {true, false})
        for (int n : lengths)
        {
            // Keeps a longer entry added to lengths from reading past x; the present ones all fit.
            if (n > 4104)
                continue;
            const float expected = scan(x, n, isMax).first;
            for (Build b : simdtest::runnableBuilds())
            {
                float got = 0;
                (isMax ? simdtest::kernels(b).maxValueF32 : simdtest::kernels(b).minValueF32)(x, n,
                                                                                              &got);
                EXPECT_EQ(expected, got) << simdtest::buildName(b) << " n " << n;
            }
            float checked = 0;
            EXPECT_EQ(statusOk,
                      (isMax ? maxValueCheckedF32Sse3 : minValueCheckedF32Sse3)(x, n, &checked));
            EXPECT_EQ(expected, checked);
            // The block kernels are called with multiples of 8 only, which selects 8, 16, 32 and
            // 2056 from the list.
            if (n % 8 == 0)
            {
                float block = 0;
                (isMax ? maxBlockF32Sse3 : minBlockF32Sse3)(x, static_cast<unsigned>(n), &block);
                EXPECT_EQ(expected, block) << "n " << n;
                if (__builtin_cpu_supports("sse4.1"))
                {
                    (isMax ? blockMaxSse41 : blockMinSse41)(x, n, &block);
                    EXPECT_EQ(expected, block) << "n " << n;
                }
            }
        }
    float out = 0;
    EXPECT_EQ(statusNullPointer, maxValueCheckedF32Sse3(nullptr, 4, &out));
    EXPECT_EQ(statusBadLength, minValueCheckedF32Sse3(x, 0, &out));

    // The finders compare bit patterns: -0 and +0 differ, a NaN is found by its own.
    alignas(16) float z[16] = {-0.0f, 0.0f, 1.0f, NAN};
    // The NaN is copied from the array so that its bits match the stored element.
    const float plusZero = 0.0f, nan = z[3];
    // Index 0 holds -0.0, which equals +0.0 by value, so a finder using a float comparison would
    // answer 0 instead of 1.
    EXPECT_EQ(1, findFirstEqualF32Sse3(z, &plusZero));
    EXPECT_EQ(3, findFirstEqualF32Sse3(z, &nan));
    if (__builtin_cpu_supports("sse4.1"))
    {
        EXPECT_EQ(1, findFloatBitsSse41(z, &plusZero));
    }
}

} // namespace
