// The vector complex kernels (orders 4 to 6 of the AVX build, four complex
// values a vector; orders 3 to 5 of the SSE builds, two a vector) must give bit
// for bit what the scalar form of their build's operation order gives
// (compiled here for the baseline), on both load paths and in place, and stay
// within the accuracy bound of the double DFT.

#include "SimdFftTestSupport.h"

#include "FftSharedTables.h"
#include "FftSmallKernels.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace simdffttest;
using fftreference::randomSignal;
using fftreference::relativeError;
namespace fft = orvale::simd::fft;

namespace
{
/** The scalar form's build tag: nothing but a name for its instantiation. */
struct ModelBuild
{
};

using ScaledKernel = void (*)(const float* src, float* dst, float scale);

template <typename Style, int order, bool inverse, bool scaled>
void scalarModel(const float* src, float* dst, float scale)
{
    fft::SmallComplex<ModelBuild>::run<Style, order, inverse, scaled>(src, dst, scale);
}

/** One vector kernel of a build's table beside the scalar form of its style. */
struct Member
{
    const char* build;
    const SimdFftSmallKernel* table;
    int lastComplexOrder;
    int order;
    bool inverse, scaled;
    ScaledKernel model;

    int floats() const { return 2 << order; }
    /** Its slot: the complex kernels from 12, their scaled twins after them,
        12 + 2 (last order + 1) slots per direction. */
    int slot() const
    {
        const int orders = lastComplexOrder + 1;
        return (inverse ? 12 + 2 * orders : 0) + 12 + (scaled ? orders : 0) + order;
    }
    std::string name() const
    {
        return std::string(build) + (inverse ? " inverse" : " forward") +
               (scaled ? " scaled" : "") + " order " + std::to_string(order);
    }
    void runVector(const float* src, float* dst, float scale) const
    {
        const SimdFftSmallKernel& kernel = table[slot()];
        if (scaled)
            kernel.scaled(src, dst, scale);
        else
            kernel.plain(src, dst);
    }
};

template <typename Style, int order>
void addOrder(std::vector<Member>& members, const char* build, const SimdFftSmallKernel* table,
              int lastComplexOrder)
{
    members.push_back({build, table, lastComplexOrder, order, false, false,
                       scalarModel<Style, order, false, false>});
    members.push_back({build, table, lastComplexOrder, order, false, true,
                       scalarModel<Style, order, false, true>});
    members.push_back({build, table, lastComplexOrder, order, true, false,
                       scalarModel<Style, order, true, false>});
    members.push_back(
        {build, table, lastComplexOrder, order, true, true, scalarModel<Style, order, true, true>});
}

/** The vector kernels: orders 4 to 6 of the AVX build, four complex values
    a vector; orders 3 to 5 of the SSE builds, two a vector. */
std::vector<Member> vectorMembers()
{
    std::vector<Member> members;
    const SimdFftSmallKernel* avx = fft::simdFftSmallKernelsAvx.data();
    addOrder<fft::SmallComplexStyleAvx, 4>(members, "Avx", avx, 6);
    addOrder<fft::SmallComplexStyleAvx, 5>(members, "Avx", avx, 6);
    addOrder<fft::SmallComplexStyleAvx, 6>(members, "Avx", avx, 6);
    for (const auto& [build, table] : {std::pair{"Sse41", fft::simdFftSmallKernelsSse41.data()},
                                       std::pair{"Sse3", fft::simdFftSmallKernelsSse3.data()}})
    {
        addOrder<fft::SmallComplexStyleSse, 3>(members, build, table, 5);
        addOrder<fft::SmallComplexStyleSse, 4>(members, build, table, 5);
        addOrder<fft::SmallComplexStyleSse, 5>(members, build, table, 5);
    }
    return members;
}

/** The inputs: noise, and values from {+-0, +-1, +-2} whose sums cancel to
    zeros of both signs, where a product or a sum taken in another order would
    show in the sign of a zero. */
std::vector<std::vector<float>> signalsOf(int floats)
{
    std::vector<std::vector<float>> signals;
    for (unsigned seed = 1; seed <= 3; ++seed)
        signals.push_back(randomSignal(floats, 300u + seed + 7u * floats));
    const float small[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -0.0f, 0.0f, -2.0f};
    std::vector<float> cancelling(floats);
    unsigned state = 12345u + floats;
    for (float& v : cancelling)
    {
        state = state * 1103515245u + 12345u;
        v = small[(state >> 16) % 8];
    }
    signals.push_back(cancelling);
    // Zeros of random sign, half of them with a few ones: most sums are
    // zeros, and a unit factor multiplied where the scalar form keeps a value
    // shows in their sign.
    for (int sparse = 0; sparse < 24; ++sparse)
    {
        std::vector<float> zeros(floats);
        for (float& v : zeros)
        {
            state = state * 1103515245u + 12345u;
            const unsigned pick = (state >> 16) % 64;
            v = pick == 0 && sparse % 2 == 1 ? 1.0f : (pick & 1) ? -0.0f : 0.0f;
        }
        signals.push_back(zeros);
    }
    std::vector<float> impulse(floats, 0.0f), negativeZeros(floats, -0.0f), constant(floats, 1.0f);
    impulse[0] = 1.0f;
    negativeZeros[6] = -1.0f;
    signals.push_back(impulse);
    signals.push_back(negativeZeros);
    signals.push_back(constant);
    return signals;
}

std::vector<double> complexDftOf(const std::vector<float>& z, bool inverse)
{
    const int points = static_cast<int>(z.size()) / 2;
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<double> out(z.size());
    for (int k = 0; k < points; ++k)
    {
        std::complex<double> sum = 0.0;
        for (int t = 0; t < points; ++t)
        {
            const double angle = sign * 2.0 * M_PI * ((k * t) % points) / points;
            sum += std::complex<double>(z[2 * t], z[2 * t + 1]) *
                   std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[2 * k] = sum.real();
        out[2 * k + 1] = sum.imag();
    }
    return out;
}

TEST(SimdFftSmallComplexVector, twiddlesAreTheSharedTablesValues)
{
    for (int m = 0; m <= 16; ++m)
        EXPECT_EQ(std::memcmp(&fft::kSmallQuarterWave64[m], &fft::simdFftSineTable1024[16 * m], 4),
                  0)
            << m;
}

TEST(SimdFftSmallComplexVector, givesTheScalarFormsBitsOnBothLoadPathsAndInPlace)
{
    ASSERT_FALSE(findBuild("Avx") == nullptr)
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    for (const Member& member : vectorMembers())
        for (const std::vector<float>& z : signalsOf(member.floats()))
            for (const float scale : {1.0f / 3.0f, 0.375f})
            {
                const int n = member.floats();
                std::vector<float> want(n);
                member.model(z.data(), want.data(), scale);
                // Offset 0 takes the aligned path of every build, 16 bytes
                // the AVX build's halves, 4 bytes the unaligned path of all.
                for (const int offset : {0, 4, 16})
                {
                    GuardedBlock src(sizeof(float) * n, offset), dst(sizeof(float) * n, offset);
                    std::memcpy(src.floats(), z.data(), sizeof(float) * n);
                    member.runVector(src.floats(), dst.floats(), scale);
                    EXPECT_TRUE(bitIdentical({dst.floats(), dst.floats() + n}, want))
                        << member.name() << ", offset " << offset;
                    member.runVector(src.floats(), src.floats(), scale);
                    EXPECT_TRUE(bitIdentical({src.floats(), src.floats() + n}, want))
                        << member.name() << " in place, offset " << offset;
                    EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact()) << member.name();
                }
            }
}

TEST(SimdFftSmallComplexVector, staysWithinTheAccuracyBoundOfTheDoubleDft)
{
    ASSERT_FALSE(findBuild("Avx") == nullptr)
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    // Relative to the signal's spectrum energy: 4 x 2^-24 x (order + 1).
    for (const Member& member : vectorMembers())
        for (unsigned seed = 0; seed < 4; ++seed)
        {
            const std::vector<float> z = randomSignal(member.floats(), 400u + seed);
            const float scale = member.scaled ? 0.25f : 1.0f;
            std::vector<double> want = complexDftOf(z, member.inverse);
            for (double& v : want)
                v *= scale;
            std::vector<float> got(z.size());
            member.runVector(z.data(), got.data(), scale);
            EXPECT_LT(relativeError(got, want), accuracyBound(member.order + 1)) << member.name();
        }
}
} // namespace
