// Status codes, sizes and set-up of the three SIMD FFT builds.

#include "SimdFftTestSupport.h"

#include <VectorFft/AlignedMemory.h>

#include <gtest/gtest.h>

using namespace simdffttest;

namespace
{
// Runs the query, init and transform entries of each available build through the same tests, with
// the build as the parameter. Most tests follow the order a caller has to keep: ask for sizes, set
// up a record in memory of that size, then transform with it. Several reuse the memory of a
// working Plan for a set-up that fails, and then check that the old record is refused. The
// allocation test replaces the global memory hooks and has to put them back.
class SimdFftInterface : public testing::TestWithParam<Build>
{
};

int64_t roundUp32(int64_t v)
{
    return (v + 31) / 32 * 32;
}

struct QueryCase
{
    int order, flag;
    // Passes null for the spec size only; the other two pointers stay valid.
    bool nullOut;
    int expected;
};

TEST_P(SimdFftInterface, queryChecksRunInTheDocumentedOrder)
{
    const Build& build = GetParam();
    // The table fixes the precedence. An order outside 0 to 30 is reported first, even with a bad
    // flag or a null pointer; order 30 gets past that check and is refused only after the flag and
    // the pointers.
    const QueryCase cases[] = {
        {30, 3, false, statusBadFftFlag},  {30, 8, false, statusBadFftOrder},
        {31, 3, false, statusBadFftOrder}, {30, 8, true, statusNullPointer},
        {-1, 8, true, statusBadFftOrder},  {10, 0, false, statusBadFftFlag},
        {10, 16, false, statusBadFftFlag}, {10, 8, true, statusNullPointer},
        {10, 1, false, statusOk},          {10, 2, false, statusOk},
        {10, 4, false, statusOk},          {10, 8, false, statusOk},
    };
    for (const QueryCase& c : cases)
    {
        int spec = -1, init = -1, work = -1;
        const int status =
            build.query(c.order, c.flag, 1, c.nullOut ? nullptr : &spec, &init, &work);
        EXPECT_EQ(status, c.expected) << "order " << c.order << ", flag " << c.flag;
        if (status != statusOk)
        {
            // The preset -1 has to survive, so a failed query leaves the caller's variable alone.
            EXPECT_EQ(init, -1) << "sizes written on failure";
        }
    }
}

TEST_P(SimdFftInterface, querySizesFollowThePathFormulasAndAreFlagIndependent)
{
    const Build& build = GetParam();
    // The blocked path's sizes have tests of their own.
    for (int order = build.firstOrder; order < build.blockedFrom; ++order)
    {
        const int64_t n = int64_t(1) << order, half = n / 2;
        // Only the AVX build's order 19 has two-level split tables on this path.
        const int64_t split = order >= 19 ? roundUp32(8 * (1024 + n / 4096)) : roundUp32(2 * n);
        // At order 10 the parts are 4128, 544 and twice 2048 bytes plus the fixed 192, together
        // 8960, the number the next test states.
        int64_t spec = roundUp32(8 * half + 8) + roundUp32(half + 4) + 2 * split + 192;
        // Orders up to 10 need no init buffer. At order 11 it is 2052 rounded up to 2080, plus 32,
        // which gives 2112.
        int64_t init = order > 10 ? roundUp32(n + 4) + 32 : 0;
        int64_t work = roundUp32(8 * half) + 32;
        if (order < build.firstRadixOrder)
        {
            // The real kernels need the header only, the complex kernels the
            // split and merge tables besides; neither needs a work buffer.
            spec = order <= 4 ? 168 : 2 * split + 192;
            init = 0;
            work = 0;
        }
        for (int flag : {1, 2, 4, 8})
        {
            int s = 0, i = 0, w = 0;
            ASSERT_EQ(build.query(order, flag, 0, &s, &i, &w), statusOk) << order;
            EXPECT_EQ(s, spec) << "order " << order;
            EXPECT_EQ(i, init) << "order " << order;
            EXPECT_EQ(w, work) << "order " << order;
        }
    }
}

TEST_P(SimdFftInterface, querySizesOfTheAnalysisOrders)
{
    struct Sizes
    {
        int order, spec, init, work;
    };
    // Fixed numbers beside the formulas above, so an error made in both the formula and the code
    // would still be seen.
    for (const Sizes& want :
         {Sizes{10, 8960, 0, 4128}, Sizes{11, 17664, 2112, 8224}, Sizes{12, 35072, 4160, 16416}})
    {
        int s = 0, i = 0, w = 0;
        ASSERT_EQ(GetParam().query(want.order, fftScaleNone, 1, &s, &i, &w), statusOk);
        EXPECT_EQ(s, want.spec);
        EXPECT_EQ(i, want.init);
        EXPECT_EQ(w, want.work);
    }
}

TEST(SimdFftInterfaceAvx, querySizesOfTheEndsOfThePaths)
{
    ASSERT_FALSE(findBuild("Avx") == nullptr)
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    int s = 0, i = 0, w = 0;
    for (int order = 0; order <= 4; ++order)
    {
        ASSERT_EQ(simdFftQuerySizesAvx(order, fftScaleForward, 1, &s, &i, &w), statusOk);
        EXPECT_EQ(s, 168);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(w, 0);
    }
    // Orders 7 and 8 lie on either side of a change of path: at 7 there is no work buffer, at 8
    // the tables grow and 1024 + 32 work bytes appear.
    ASSERT_EQ(simdFftQuerySizesAvx(7, fftScaleNone, 1, &s, &i, &w), statusOk);
    EXPECT_EQ(s, 704);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(w, 0);
    ASSERT_EQ(simdFftQuerySizesAvx(8, fftScaleNone, 1, &s, &i, &w), statusOk);
    EXPECT_EQ(s, 2432);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(w, 1056);
    // The two-level split tables take only 9216 bytes each here; a table of 2n bytes would take
    // 1048576.
    ASSERT_EQ(simdFftQuerySizesAvx(19, fftScaleNone, 1, &s, &i, &w), statusOk);
    EXPECT_EQ(s, 2377984);
    EXPECT_EQ(i, 524352);
    EXPECT_EQ(w, 2097184);
}

TEST_P(SimdFftInterface, everyOrderUpToTwentyNineIsServedAndNoOther)
{
    const Build& build = GetParam();
    for (int order = 0; order <= 29; ++order)
    {
        int s = 0, i = 0, w = 0;
        EXPECT_EQ(build.query(order, fftScaleNone, 1, &s, &i, &w), statusOk) << order;
    }
    for (int order : {-1, 30, 31})
    {
        // 256 bytes are enough for any of these calls, because the order is refused before a
        // record is built.
        alignas(32) static unsigned char memory[256];
        SimdFftSpec* spec = nullptr;
        EXPECT_EQ(build.init(&spec, order, fftScaleNone, 1, memory, memory), statusBadFftOrder)
            << order;
        EXPECT_EQ(spec, nullptr);
    }
}

TEST_P(SimdFftInterface, initChecksRunInTheDocumentedOrder)
{
    const Build& build = GetParam();
    // A real plan supplies memory of the right size, so each call below fails for its bad argument
    // alone.
    Plan plan(build, 12);
    ASSERT_EQ(plan.initStatus, statusOk);
    SimdFftSpec* spec = nullptr;
    void* mem = plan.spec->data();
    void* init = plan.init->data();
    EXPECT_EQ(build.init(nullptr, 12, 8, 1, mem, init), statusNullPointer);
    EXPECT_EQ(build.init(&spec, -1, 8, 1, mem, init), statusBadFftOrder);
    // Init reports the order before the flag even at 30, whereas the query reports the flag first
    // there.
    EXPECT_EQ(build.init(&spec, 30, 3, 1, mem, init), statusBadFftOrder);
    // The flag is bad as well, so the memory pointer is checked ahead of it.
    EXPECT_EQ(build.init(&spec, 12, 3, 1, nullptr, init), statusNullPointer);
    EXPECT_EQ(spec, nullptr);
}

TEST_P(SimdFftInterface, rejectedFlagLeavesIdentityZeroAndTheOutPointerAlone)
{
    const Build& build = GetParam();
    Plan plan(build, 10);
    SimdFftSpec* old = plan.record;
    // Starts as the old pointer and not as null, so that any write to it by the failed call would
    // show.
    SimdFftSpec* spec = old;
    EXPECT_EQ(build.init(&spec, 10, 3, 1, plan.spec->data(), nullptr), statusBadFftFlag);
    EXPECT_EQ(spec, old);
    int32_t header[2];
    // Copied out as plain words, since the test reads the header by position and not through the
    // record's type.
    std::memcpy(header, old, sizeof header);
    EXPECT_EQ(header[0], 0) << "identity";
    EXPECT_EQ(header[1], 10) << "order";
    std::vector<float> x(1024, 1.0f), out(1024, 0.0f);
    EXPECT_EQ(build.forward(x.data(), out.data(), old, plan.work->data()), statusNotFftSpec);
    EXPECT_EQ(build.inverse(x.data(), out.data(), old, plan.work->data()), statusNotFftSpec);
}

// A failed set-up on memory that held a record used to keep the identity word,
// so a caller that kept its old pointer ran a transform over half-built tables.
TEST_P(SimdFftInterface, setUpWithoutInitBufferLeavesNoUsableRecord)
{
    const Build& build = GetParam();
    Plan plan(build, 12);
    ASSERT_EQ(plan.initStatus, statusOk);
    SimdFftSpec* old = plan.record;
    SimdFftSpec* spec = old;
    // Above order 10 the set-up needs the init buffer, so null is refused here, while order 10
    // accepts it.
    EXPECT_EQ(build.init(&spec, 12, fftScaleNone, 1, plan.spec->data(), nullptr),
              statusNullPointer);
    EXPECT_EQ(spec, old);
    std::vector<float> x(4096, 1.0f), out(4096, -3.0f);
    EXPECT_EQ(build.forward(x.data(), out.data(), old, plan.work->data()), statusNotFftSpec);
    EXPECT_EQ(build.inverse(x.data(), out.data(), old, plan.work->data()), statusNotFftSpec);
    // The output still holds its fill value, so the refusal came before the first write.
    EXPECT_EQ(out, std::vector<float>(4096, -3.0f));
}

TEST_P(SimdFftInterface, orderTenNeedsNoInitBuffer)
{
    const Build& build = GetParam();
    int s = 0, i = 0, w = 0;
    ASSERT_EQ(build.query(10, fftScaleNone, 1, &s, &i, &w), statusOk);
    // Exactly the reported size with no special alignment, as a caller may pass it; init has to
    // find its aligned start inside.
    std::vector<unsigned char> mem(static_cast<size_t>(s));
    SimdFftSpec* spec = nullptr;
    EXPECT_EQ(build.init(&spec, 10, fftScaleNone, 1, mem.data(), nullptr), statusOk);
    EXPECT_NE(spec, nullptr);
}

TEST_P(SimdFftInterface, recordHeaderHoldsOrderScalingHintAndWorkSize)
{
    const Build& build = GetParam();
    struct Case
    {
        int flag, forward, inverse;
        float factor;
    };
    // The factor is 1/n, 1/2048 at order 11, whichever direction is scaled; without scaling it
    // stays 0.
    for (const Case& c :
         {Case{8, 0, 0, 0.0f}, Case{1, 1, 0, 1.0f / 2048}, Case{2, 0, 1, 1.0f / 2048}})
    {
        Plan plan(build, 11, c.flag);
        ASSERT_EQ(plan.initStatus, statusOk);
        int32_t header[7];
        std::memcpy(header, plan.record, sizeof header);
        float factor;
        // Word 4 of the header holds a float, so its bits are copied instead of converting the
        // integer.
        std::memcpy(&factor, &header[4], sizeof factor);
        EXPECT_EQ(header[0], 6);
        EXPECT_EQ(header[1], 11);
        EXPECT_EQ(header[2], c.forward);
        EXPECT_EQ(header[3], c.inverse);
        EXPECT_EQ(factor, c.factor);
        EXPECT_EQ(header[5], 1) << "hint";
        // The header keeps 8 * 1024 bytes, without the 32 bytes the query adds.
        EXPECT_EQ(header[6], 8192) << "work bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plan.record) % 32, 0u);
    }
}

TEST_P(SimdFftInterface, transformChecksRunInTheDocumentedOrder)
{
    const Build& build = GetParam();
    Plan plan(build, 10);
    std::vector<float> x(1024, 1.0f), out(1024, 0.0f);
    void* work = plan.work->data();
    for (auto entry : {build.forward, build.inverse})
    {
        // The record has to be tested for null first, because the next check reads its identity
        // word.
        EXPECT_EQ(entry(x.data(), out.data(), nullptr, work), statusNullPointer);
        EXPECT_EQ(entry(nullptr, out.data(), plan.record, work), statusNullPointer);
        EXPECT_EQ(entry(x.data(), nullptr, plan.record, work), statusNullPointer);
        std::vector<unsigned char> notASpec(256, 0);
        notASpec[0] = 7;
        // Both data pointers are null too, yet the identity is what gets reported, so it is
        // checked before them.
        EXPECT_EQ(entry(nullptr, nullptr, reinterpret_cast<SimdFftSpec*>(notASpec.data()), work),
                  statusNotFftSpec);
        EXPECT_EQ(entry(x.data(), out.data(), plan.record, work), statusOk);
    }
}

void* failingMalloc(size_t)
{
    return nullptr;
}

TEST_P(SimdFftInterface, failedWorkAllocationGivesNoMemoryAndLeavesDstAlone)
{
    const Build& build = GetParam();
    Plan plan(build, 11);
    const std::vector<float> x = fftreference::randomSignal(2048, 5);
    std::vector<float> out(2048, -1.0f);
    // The hooks are global. They are restored before the first expectation, so that nothing after
    // the two calls meets the failing allocator.
    const SimdMemoryHooks saved = simdMemoryHooks;
    simdMemoryHooks.malloc = failingMalloc;
    // A null work pointer makes the transform allocate its own buffer, which is the call that
    // fails here.
    const int forward = build.forward(x.data(), out.data(), plan.record, nullptr);
    const int inverse = build.inverse(x.data(), out.data(), plan.record, nullptr);
    simdMemoryHooks = saved;
    EXPECT_EQ(forward, statusNoMemory);
    EXPECT_EQ(inverse, statusNoMemory);
    EXPECT_EQ(out, std::vector<float>(2048, -1.0f));
}

TEST_P(SimdFftInterface, transformWithoutWorkBufferAllocatesItsOwn)
{
    const Build& build = GetParam();
    Plan plan(build, 11);
    const std::vector<float> x = fftreference::randomSignal(2048, 6);
    std::vector<float> own(2048), given(2048);
    ASSERT_EQ(build.forward(x.data(), own.data(), plan.record, nullptr), statusOk);
    ASSERT_EQ(build.forward(x.data(), given.data(), plan.record, plan.work->data()), statusOk);
    // Where the work buffer comes from must not change a single bit of the result.
    EXPECT_TRUE(bitIdentical(own, given));
}

// One instance per entry of builds(), labelled by buildName, so a failure names its build.
INSTANTIATE_TEST_SUITE_P(Builds, SimdFftInterface, testing::ValuesIn(builds()), buildName);
} // namespace
