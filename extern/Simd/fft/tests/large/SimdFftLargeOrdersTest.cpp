// Real orders 27 to 29 of every build the processor runs: about 6 GiB each,
// so they run apart from the suite (ctest -L SimdFftLarge, in a tree
// configured with -DORV_FFT_LARGE_TESTS=ON). Bins are checked against a
// direct double-precision sum, the whole signal by the round trip.

#include "../SimdFftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>

using namespace simdffttest;

namespace
{
/** X(k) of x by the direct sum, the rotation stepped in double and reset
    from the exact angle every 4096 samples. */
std::complex<double> directBin(const std::vector<float>& x, int64_t k)
{
    const int64_t n = static_cast<int64_t>(x.size());
    const auto exact = [&](int64_t i)
    {
        const double angle =
            -2.0 * M_PI * static_cast<double>((k * i) % n) / static_cast<double>(n);
        return std::complex<double>(std::cos(angle), std::sin(angle));
    };
    const std::complex<double> step = exact(1);
    std::complex<double> sum = 0.0, w = 1.0;
    for (int64_t i = 0; i < n; ++i)
    {
        if (i % 4096 == 0)
            w = exact(i);
        sum += static_cast<double>(x[static_cast<size_t>(i)]) * w;
        w *= step;
    }
    return sum;
}

class SimdFftLargeOrders : public testing::TestWithParam<int>
{
};

TEST_P(SimdFftLargeOrders, binsMatchTheDirectSumAndTheRoundTripReturnsNTimesTheSignal)
{
    const int order = GetParam();
    const int64_t n = int64_t(1) << order;
    const std::vector<float> x = fftreference::randomSignal(static_cast<int>(n), 2900u);
    double energy = 0.0;
    for (float v : x)
        energy += static_cast<double>(v) * v;
    const int64_t bins[] = {1, 3, 1000, n / 2 - 7};
    std::complex<double> want[4];
    for (int b = 0; b < 4; ++b)
        want[b] = directBin(x, bins[b]);

    for (const Build& build : builds())
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        ASSERT_EQ(build.query(order, fftScaleNone, 1, &specBytes, &initBytes, &workBytes),
                  statusOk);
        std::vector<char> spec(static_cast<size_t>(specBytes)),
            work(static_cast<size_t>(workBytes));
        SimdFftSpec* record = nullptr;
        {
            std::vector<char> init(static_cast<size_t>(initBytes));
            ASSERT_EQ(build.init(&record, order, fftScaleNone, 1, spec.data(), init.data()),
                      statusOk);
        }
        std::vector<float> y = x;
        ASSERT_EQ(build.forward(y.data(), y.data(), record, work.data()), statusOk);
        for (int b = 0; b < 4; ++b)
        {
            const std::complex<double> got(y[2 * bins[b]], y[2 * bins[b] + 1]);
            EXPECT_LT(std::abs(got - want[b]), accuracyBound(order) * std::sqrt(energy))
                << build.name << " bin " << bins[b];
        }
        ASSERT_EQ(build.inverse(y.data(), y.data(), record, work.data()), statusOk);
        double error = 0.0;
        for (int64_t i = 0; i < n; ++i)
        {
            const double d =
                y[static_cast<size_t>(i)] / static_cast<double>(n) - x[static_cast<size_t>(i)];
            error += d * d;
        }
        const double relative = std::sqrt(error / energy);
        EXPECT_LT(relative, 2 * accuracyBound(order)) << build.name;
        std::printf("%s order %d: round-trip relative error %.3g\n", build.name, order, relative);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SimdFftLargeOrders, testing::Values(27, 28, 29));
} // namespace
