#include "CorvfFFTGen.h"
#include "CorvfFFTSimd.h"
#include "FftReference.h"
#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

// The FFT classes of the processor levels beside the portable one: the shared
// behaviour is in CorvfFFTTest.cpp, run for every level; here what only the
// levels have: which orders run on their SIMD build, agreement with the exact
// transform at every order, and destroyFft refusing another level's object.

using namespace fftreference;

namespace
{
struct Level
{
    const char* name;
    int (*create)(CorvfFFT_If**, int, int, int);
    int (*destroy)(CorvfFFT_If**);
    std::set<int> portableOrders; ///< orders 2 .. 20 the build does not serve yet
};

std::set<int> ordersOutside(int first, int last)
{
    std::set<int> orders;
    for (int order = 2; order <= 20; ++order)
        if (order < first || order > last)
            orders.insert(order);
    return orders;
}

// The SIMD FFT builds serve every order up to 29, so no order of 2 .. 20 is
// left to the portable transform.
const std::vector<Level>& levels()
{
    static const std::vector<Level> all = {
        {"Avx", createFftAvx, destroyFftAvx, ordersOutside(0, 29)},
        {"Sse4", createFftSse4, destroyFftSse4, ordersOutside(0, 29)},
        {"Sse3", createFftSse3, destroyFftSse3, ordersOutside(0, 29)},
        {"Sse2", createFftSse2, destroyFftSse2, ordersOutside(0, 29)},
    };
    return all;
}
} // namespace

TEST(LevelFft, ordersTheBuildsDoNotServeRunThePortableTransform)
{
    for (const Level& level : levels())
    {
        for (int order = 2; order <= 20; ++order)
        {
            CorvfFFT_If* fft = nullptr;
            ASSERT_EQ(level.create(&fft, 1 << order, 1, fftWindowRectangular), vectorLibOk);
            const bool simd = dynamic_cast<CorvfFFTSimd&>(*fft).runsSimdBuild();
            EXPECT_EQ(simd, level.portableOrders.count(order) == 0)
                << level.name << " order " << order;
            EXPECT_EQ(level.destroy(&fft), vectorLibOk);
        }
    }
}

TEST(LevelFft, everyOrderAgreesWithTheExactTransform)
{
    for (const Level& level : levels())
    {
        for (int order = 3; order <= 17; ++order)
        {
            const int n = 1 << order;
            CorvfFFT_If* fft = nullptr;
            ASSERT_EQ(level.create(&fft, n / 2, 2, fftWindowHann), vectorLibOk);
            const std::vector<float> x = randomSignal(n / 2, static_cast<unsigned>(order));
            std::vector<double> windowed(static_cast<size_t>(n), 0.0);
            for (int i = 0; i < n / 2; ++i)
                windowed[i] = static_cast<double>(x[i] * fft->getWindow()[i]);
            std::vector<float> got(static_cast<size_t>(n));
            fft->forward(got.data(), x.data());
            // Single-precision rounding grows with log2(n); 2e-6 per stage is
            // far above what either transform shows and far below a wrong bin.
            EXPECT_LT(relativeError(got, pack(fastDft(windowed))), 2e-6 * order)
                << level.name << " order " << order;

            ASSERT_EQ(level.destroy(&fft), vectorLibOk);
            ASSERT_EQ(level.create(&fft, n, 1, fftWindowRectangular), vectorLibOk);
            std::vector<float> full(static_cast<size_t>(n));
            const std::vector<float> signal = randomSignal(n, 7u);
            fft->forward(full.data(), signal.data());
            std::vector<float> restored(static_cast<size_t>(n));
            fft->inverse(restored.data(), full.data());
            std::vector<double> want(signal.begin(), signal.end());
            for (double& v : want)
                v *= n;
            EXPECT_LT(relativeError(restored, want), 2e-6 * order)
                << level.name << " inverse, order " << order;
            level.destroy(&fft);
        }
    }
}

TEST(LevelFft, destroyRefusesAnotherLevelsObject)
{
    struct Pair
    {
        int (*create)(CorvfFFT_If**, int, int, int);
        int (*destroy)(CorvfFFT_If**);
    };
    const Pair pairs[] = {{createFftGen, destroyFftGen},
                          {createFftAvx, destroyFftAvx},
                          {createFftSse4, destroyFftSse4},
                          {createFftSse3, destroyFftSse3},
                          {createFftSse2, destroyFftSse2}};
    for (size_t made = 0; made < std::size(pairs); ++made)
    {
        CorvfFFT_If* fft = nullptr;
        ASSERT_EQ(pairs[made].create(&fft, 1024, 1, fftWindowHann), vectorLibOk);
        for (size_t other = 0; other < std::size(pairs); ++other)
        {
            if (other == made)
                continue;
            CorvfFFT_If* held = fft;
            EXPECT_EQ(pairs[other].destroy(&held), vectorLibInvalidArgument)
                << "made by " << made << ", destroyed by " << other;
            EXPECT_EQ(held, fft) << "left alone";
        }
        EXPECT_EQ(pairs[made].destroy(&fft), vectorLibOk);
        EXPECT_EQ(fft, nullptr);
    }
}
