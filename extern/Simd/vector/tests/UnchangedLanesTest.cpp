#include "BuildSet.h"
#include "ThresholdExports.h"

#include <Simd/SimdElementwise.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

// Kernels that promise to leave unchanged elements unwritten, run on a page
// the process may only read: a single store, in the body or in the head and
// tail elements around it, ends the run with a fault.

namespace
{

/** One page of floats, all 1.0, readable only once filled. */
class ReadOnlyPage
{
public:
    ReadOnlyPage()
    {
        bytes_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        page_ = p == MAP_FAILED ? nullptr : static_cast<float*>(p);
        if (page_ == nullptr)
            return;
        for (std::size_t i = 0; i < bytes_ / sizeof(float); ++i)
            page_[i] = 1.0f;
        mprotect(page_, bytes_, PROT_READ);
    }
    ~ReadOnlyPage()
    {
        if (page_ != nullptr)
            munmap(page_, bytes_);
    }
    ReadOnlyPage(const ReadOnlyPage&) = delete;
    ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;

    float* floats() const { return page_; }
    int count() const { return static_cast<int>(bytes_ / sizeof(float)); }

private:
    std::size_t bytes_ = 0;
    float* page_ = nullptr;
};

/** The AVX element-wise replace-above (masked stores) and the SSE builds'
    in-place threshold member (a vector stored only when it changed). */
void replaceAboveInPlace(simdtest::Build b, float* x, int n, float level, float value)
{
    if (b == simdtest::Build::avx)
        ASSERT_EQ(simdReplaceAboveAvx(x, n, level, value), statusOk);
    else
        simdtest::pick(b, replaceAboveF32Sse3, simdReplaceAboveF32Sse41,
                       simdReplaceAboveF32Sse41)(x, x, n, &level, &value);
}

TEST(UnchangedLanes, replaceAboveWritesNothingWhenNothingIsAbove)
{
    const ReadOnlyPage page;
    ASSERT_NE(page.floats(), nullptr);
    for (const simdtest::Build b : simdtest::runnableBuilds())
    {
        SCOPED_TRACE(simdtest::buildName(b));
        // Every head and tail length around the vectors of either width.
        for (int offset = 0; offset < 8; ++offset)
            for (int n = 1; n <= 40; ++n)
                replaceAboveInPlace(b, page.floats() + offset, n, 1.0f, 5.0f);
        replaceAboveInPlace(b, page.floats(), page.count(), 2.0f, 5.0f);
    }
}

} // namespace
