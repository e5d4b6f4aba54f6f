/*
 * Runs one set of tests against the FFT class of each instruction-set level, reached only through
 * that level's create and destroy functions. Small transforms are compared with values worked out
 * by hand, larger ones with a direct DFT in double precision or with a round trip. An object has
 * to go back to the destroy function of its own level, since destroy refuses foreign objects; the
 * GenFft holder takes care of that. The last parameterised test makes each allocation of a
 * creation fail in turn and looks for blocks left over.
 */
#include "VectorFft/CorvfFFT.h"
#include "CorvfFFTSimd.h"
#include "FftReference.h"
#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace fftreference;

namespace
{
// One level's factory pair. Every level's class must pass every test here.
struct FftLevel
{
    const char* name;
    int (*create)(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType);
    int (*destroy)(CorvfFFT_If** fft);
};

const FftLevel fftLevels[] = {
    {"Gen", createFftGen, destroyFftGen},    {"Avx", createFftAvx, destroyFftAvx},
    {"Sse4", createFftSse4, destroyFftSse4}, {"Sse3", createFftSse3, destroyFftSse3},
    {"Sse2", createFftSse2, destroyFftSse2},
};

// Google Test finds this through the namespace of its argument, so it has to stay beside FftLevel.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const FftLevel& level, std::ostream* os)
{
    *os << level.name;
}

class CorvfFFTClasses : public ::testing::TestWithParam<FftLevel>
{
};

// Releases an object of the level under test at the end of a test.
struct GenFft
{
    // GetParam has a value only while a parameterised test runs, so this cannot be built in a
    // plain TEST. The status is left for the test to check, as fatal assertions cannot be used in
    // a constructor.
    GenFft(int blockSize, int zeroPadFactor, int windowType) : level(CorvfFFTClasses::GetParam())
    {
        status = level.create(&fft, blockSize, zeroPadFactor, windowType);
    }
    ~GenFft()
    {
        if (fft != nullptr)
            level.destroy(&fft);
    }
    CorvfFFT_If* operator->() const { return fft; }

    FftLevel level;
    CorvfFFT_If* fft = nullptr;
    int status = -1;
};

// The input must hold getBlockSize() floats, the result holds getFftSize(); with a zero-pad factor
// of 2 the result is twice as long.
std::vector<float> forwardOf(CorvfFFT_If* fft, const std::vector<float>& in)
{
    std::vector<float> out(static_cast<size_t>(fft->getFftSize()));
    fft->forward(out.data(), in.data());
    return out;
}
} // namespace

TEST_P(CorvfFFTClasses, createFftAcceptsOnlySupportedSizesAndWindows)
{
    struct Case
    {
        int blockSize, zeroPadFactor, windowType, status;
    };
    // The block must be a power of two and a multiple of 4, the factor a power of two, the window
    // 0 to 7. Near the top the product has to be checked without int overflow: 2^20 times 2^20 is
    // 2^40, whose low 32 bits are zero.
    const Case cases[] = {
        {4096, 1, 0, vectorLibOk},
        {1024, 2, 0, vectorLibOk},
        {4, 1, 0, vectorLibOk},
        {4, 1, 7, vectorLibOk},
        {0, 1, 0, vectorLibInvalidArgument},
        {-4, 1, 0, vectorLibInvalidArgument},
        {4096, 0, 0, vectorLibInvalidArgument},
        {4096, -2, 0, vectorLibInvalidArgument},
        {6, 1, 0, vectorLibInvalidArgument},    // not a multiple of 4
        {12, 1, 0, vectorLibInvalidArgument},   // not a power of two
        {2, 2, 0, vectorLibInvalidArgument},    // power of two, not a multiple of 4
        {1024, 3, 0, vectorLibInvalidArgument}, // factor not a power of two
        {1024, 1, -1, vectorLibInvalidArgument},
        {1024, 1, 8, vectorLibInvalidArgument},
        {1 << 28, 4, 0, vectorLibInvalidArgument},       // fftSize 2^30
        {1 << 20, 1 << 20, 0, vectorLibInvalidArgument}, // product overflows int
        {1 << 30, 1 << 30, 0, vectorLibInvalidArgument},
    };
    for (const Case& c : cases)
    {
        CorvfFFT_If* fft = reinterpret_cast<CorvfFFT_If*>(&fft); // not null before the call
        const int status = GetParam().create(&fft, c.blockSize, c.zeroPadFactor, c.windowType);
        EXPECT_EQ(status, c.status)
            << c.blockSize << " x " << c.zeroPadFactor << ", window " << c.windowType;
        if (status == vectorLibOk)
        {
            ASSERT_NE(fft, nullptr);
            EXPECT_EQ(fft->getFftSize(), c.blockSize * c.zeroPadFactor);
            EXPECT_EQ(fft->getBlockSize(), c.blockSize);
            EXPECT_EQ(GetParam().destroy(&fft), vectorLibOk);
        }
        EXPECT_EQ(fft, nullptr);
    }
    EXPECT_EQ(GetParam().create(nullptr, 1024, 1, 0), vectorLibInvalidArgument);
}

TEST(CorvfFFT, tableSlotsCreateAndDestroyObjects)
{
    const VectorOpTable& ops = vectorOps();
    CorvfFFT_If* fft = nullptr;
    ASSERT_EQ(ops.createFft(&fft, 1024, 1, fftWindowHann), vectorLibOk);
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(ops.destroyFft(&fft), vectorLibOk);
    EXPECT_EQ(fft, nullptr);
}

TEST_P(CorvfFFTClasses, forwardOfFourSamples)
{
    GenFft fft(4, 1, fftWindowRectangular);
    ASSERT_EQ(fft.status, vectorLibOk);
    // The spectrum is packed as X0, X2, Re X1, Im X1: 1+2+3+4 = 10, 1-2+3-4 = -2, and X1 = (1-3) +
    // i(4-2) = -2 + 2i. These steps are exact in float, so plain equality holds.
    EXPECT_EQ(forwardOf(fft.fft, {1, 2, 3, 4}), (std::vector<float>{10, -2, -2, 2}));
}

TEST_P(CorvfFFTClasses, forwardZeroPadsTheBlock)
{
    GenFft fft(4, 2, fftWindowRectangular);
    ASSERT_EQ(fft.status, vectorLibOk);
    const std::vector<double> want = pack(directDft({1, 2, 3, 4, 0, 0, 0, 0}));
    const std::vector<float> got = forwardOf(fft.fft, {1, 2, 3, 4});
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << "float " << i;
}

TEST_P(CorvfFFTClasses, impulseAtSampleOne)
{
    GenFft fft(8, 1, fftWindowRectangular);
    const std::vector<float> got = forwardOf(fft.fft, {0, 1, 0, 0, 0, 0, 0, 0});
    // A unit impulse at sample 1 gives bin k the value exp(-2*pi*i*k/8). Bin 1, in floats 2 and 3,
    // is cos 45 - i sin 45 degrees, which pins the sign of the exponent.
    EXPECT_FLOAT_EQ(got[2], 0.70710677f);
    EXPECT_FLOAT_EQ(got[3], -0.70710677f);
}

TEST_P(CorvfFFTClasses, inverseGivesFftSizeTimesTheSignal)
{
    GenFft fft(4, 1, fftWindowRectangular);
    const std::vector<float> packed = {10, -2, -2, 2};
    std::vector<float> out(4);
    fft->inverse(out.data(), packed.data());
    // The inverse does not divide by N. Sample 0 is 10 - 2 + 2 * (-2) = 4, four times the original
    // 1.
    EXPECT_EQ(out, (std::vector<float>{4, 8, 12, 16}));
    EXPECT_EQ(packed, (std::vector<float>{10, -2, -2, 2})) << "packed is only read";
}

TEST_P(CorvfFFTClasses, forwardThenInverseGivesNTimesTheInput)
{
    for (int n : {4, 8, 64, 1024, 4096})
    {
        GenFft fft(n, 1, fftWindowRectangular);
        const std::vector<float> x = randomSignal(n, static_cast<unsigned>(n));
        std::vector<float> spectrum = forwardOf(fft.fft, x);
        std::vector<float> back(static_cast<size_t>(n));
        fft->inverse(back.data(), spectrum.data());
        std::vector<double> want(x.begin(), x.end());
        for (double& v : want)
            v *= n;
        EXPECT_LT(relativeError(back, want), 1e-5) << "n = " << n;
    }
}

TEST_P(CorvfFFTClasses, forwardInPlaceMatchesOutOfPlaceAndKeepsTheInput)
{
    // The two take different paths (out of place windows straight into bit-reversed
    // order); their results must agree to the last bit.
    struct Case
    {
        int blockSize, zeroPadFactor, windowType;
    };
    const Case cases[] = {{4, 1, fftWindowHann},
                          {8, 1, fftWindowRectangular},
                          {256, 1, fftWindowHamming},
                          {1024, 2, fftWindowHann},
                          {4096, 1, fftWindowBlackman},
                          {64, 4, fftWindowRectangular},
                          {1 << 16, 2, fftWindowTriangular}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.blockSize << " x " << c.zeroPadFactor);
        GenFft fft(c.blockSize, c.zeroPadFactor, c.windowType);
        const std::vector<float> x = randomSignal(c.blockSize, 9u);
        std::vector<float> input = x;
        const std::vector<float> outOfPlace = forwardOf(fft.fft, input);
        EXPECT_EQ(input, x);
        // In place, the buffer must have room for the whole spectrum. The added part is filled
        // with zeros.
        input.resize(static_cast<size_t>(fft->getFftSize()));
        fft->forward(input.data(), input.data());
        // Unlike ==, memcmp also tells 0.0 from -0.0.
        EXPECT_TRUE(std::memcmp(input.data(), outOfPlace.data(), input.size() * sizeof(float)) ==
                    0);
    }
}

TEST_P(CorvfFFTClasses, forwardAppliesTheWindow)
{
    const int n = 64;
    GenFft fft(n, 2, fftWindowBlackman);
    const std::vector<float> x = randomSignal(n, 13u);
    std::vector<double> windowed(2 * n, 0.0);
    // Uses the object's own window, so this tests that the window is applied and leaves its values
    // to the tests below. The second half stays zero for the factor of 2.
    for (int i = 0; i < n; ++i)
        windowed[i] = static_cast<double>(x[i] * fft->getWindow()[i]);
    EXPECT_LT(relativeError(forwardOf(fft.fft, x), pack(directDft(windowed))), 1e-5);
}

TEST_P(CorvfFFTClasses, windowValuesForFourSamples)
{
    struct Case
    {
        int type;
        float w[4];
    };
    // Hann here divides by n + 1: 0.5 - 0.5 cos(2 pi / 5) = 0.3455, so its ends are not zero. The
    // triangular windows divide by n - 1: sample 1 is 2/3, squared 4/9, and the ends are 0. A
    // custom window is all zeros until it is set.
    const Case cases[] = {
        {fftWindowRectangular, {1, 1, 1, 1}},
        {fftWindowHann, {0.3455f, 0.9045f, 0.9045f, 0.3455f}},
        {fftWindowTriangular, {0, 2.0f / 3, 2.0f / 3, 0}},
        {fftWindowSquaredTriangular, {0, 4.0f / 9, 4.0f / 9, 0}},
        {fftWindowCustom, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        GenFft fft(4, 1, c.type);
        ASSERT_EQ(fft.status, vectorLibOk);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(fft->getWindow()[i], c.w[i], 5e-5f) << "type " << c.type << ", i " << i;
    }
}

TEST_P(CorvfFFTClasses, windowsFollowTheirFormulas)
{
    const int n = 16;
    const double pi = M_PI;
    struct Case
    {
        int type;
        double (*w)(int i, int n, double pi);
    };
    // Sine divides by n + 1, so it starts at sin(pi / 17) and not at 0. Hamming and Blackman
    // divide by n - 1 and reach their end values, 0.08 and 0, at samples 0 and 15.
    const Case cases[] = {
        {fftWindowSine, [](int i, int n, double pi) { return std::sin((i + 1) * pi / (n + 1)); }},
        {fftWindowHamming,
         [](int i, int n, double pi) { return 0.54 - 0.46 * std::cos(i * 2 * pi / (n - 1)); }},
        {fftWindowBlackman,
         [](int i, int n, double pi)
         {
             return 0.42 - 0.5 * std::cos(i * 2 * pi / (n - 1)) +
                    0.08 * std::cos(2 * i * 2 * pi / (n - 1));
         }},
    };
    for (const Case& c : cases)
    {
        GenFft fft(n, 1, c.type);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(fft->getWindow()[i], c.w(i, n, pi), 1e-6) << "type " << c.type;
    }
}

TEST_P(CorvfFFTClasses, customWindowIsInstalledAndNullZeroesIt)
{
    GenFft fft(8, 1, fftWindowCustom);
    const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8};
    fft->setCustomWindow(values.data());
    EXPECT_EQ(std::vector<float>(fft->getWindow(), fft->getWindow() + 8), values);

    // With an all-zero window no input can reach the spectrum, whatever the random samples are.
    fft->setCustomWindow(nullptr);
    const std::vector<float> spectrum = forwardOf(fft.fft, randomSignal(8, 1u));
    for (float v : spectrum)
        EXPECT_EQ(v, 0.0f);
}

TEST_P(CorvfFFTClasses, nullBuffersAreRefused)
{
    GenFft fft(8, 1, fftWindowRectangular);
    std::vector<float> buffer(8);
    EXPECT_THROW(fft->forward(nullptr, buffer.data()), std::invalid_argument);
    EXPECT_THROW(fft->forward(buffer.data(), nullptr), std::invalid_argument);
    EXPECT_THROW(fft->inverse(nullptr, buffer.data()), std::invalid_argument);
    EXPECT_THROW(fft->inverse(buffer.data(), nullptr), std::invalid_argument);
}

namespace
{
// Stands for an FFT object of another level.
class ForeignFft : public CorvfFFT_If
{
public:
    ForeignFft() : CorvfFFT_If(4, 4) {}
    void forward(float*, const float*) override {}
    void inverse(float*, const float*) override {}
    int createPlan() override { return 0; }
    void destroyPlan() override {}
    void init() override {}
};
} // namespace

TEST_P(CorvfFFTClasses, destroyRefusesNullAndForeignObjects)
{
    EXPECT_EQ(GetParam().destroy(nullptr), vectorLibInvalidArgument);
    CorvfFFT_If* none = nullptr;
    EXPECT_EQ(GetParam().destroy(&none), vectorLibInvalidArgument);

    ForeignFft foreign;
    CorvfFFT_If* other = &foreign;
    // The object is on the stack, so accepting it would mean freeing memory that no allocator
    // handed out.
    EXPECT_EQ(GetParam().destroy(&other), vectorLibInvalidArgument);
    EXPECT_EQ(other, &foreign) << "left alone";
}

namespace
{
// Counts the vector library's allocations and fails the one numbered failAt.
struct FailingHooks
{
    static inline int count = 0;
    static inline int failAt = -1;
    // Blocks handed out and not yet released; it must be empty again after a creation that failed.
    static inline std::set<void*> live;
    static inline MemoryHooks saved{};

    static void* allocate(size_t bytes, int alignment)
    {
        if (count++ == failAt)
            return nullptr;
        void* block = saved.allocate(bytes, alignment);
        live.insert(block);
        return block;
    }
    static void release(void* block)
    {
        live.erase(block);
        saved.free(block);
    }

    // Only allocate and free are replaced. Two of these must not be alive at once: the second
    // would save the first one's hooks, and allocate would then call itself without end.
    explicit FailingHooks(int failAtToUse)
    {
        count = 0;
        failAt = failAtToUse;
        live.clear();
        saved = memoryHooks;
        memoryHooks.allocate = allocate;
        memoryHooks.free = release;
    }
    ~FailingHooks() { memoryHooks = saved; }
};
} // namespace

TEST_P(CorvfFFTClasses, allocationFailureDuringCreationLeavesNothingBehind)
{
    vectorOps(); // the table is filled before the hooks are swapped

    int allocations = 0;
    {
        FailingHooks hooks(-1);
        CorvfFFT_If* fft = nullptr;
        ASSERT_EQ(GetParam().create(&fft, 1024, 2, fftWindowHann), vectorLibOk);
        allocations = FailingHooks::count;
        // Destroyed while the hooks are still in place, so that release can take the blocks out of
        // live.
        EXPECT_EQ(GetParam().destroy(&fft), vectorLibOk);
        EXPECT_TRUE(FailingHooks::live.empty());
    }
    ASSERT_GE(allocations, 5) << "object, window, index, tables and scratch";

    // Each number below the measured count picks one allocation; everything obtained before it
    // must have been released by the time the exception gets out.
    for (int failAt = 0; failAt < allocations; ++failAt)
    {
        FailingHooks hooks(failAt);
        CorvfFFT_If* fft = nullptr;
        EXPECT_THROW(GetParam().create(&fft, 1024, 2, fftWindowHann), std::bad_alloc)
            << "allocation " << failAt;
        EXPECT_EQ(fft, nullptr);
        EXPECT_TRUE(FailingHooks::live.empty()) << "allocation " << failAt;
    }
}

TEST(CorvfFFT, fftOrderAndNextPowerOfTwo)
{
    // The order is the base-2 logarithm rounded up: 1025 gives 11 and 2048. One above 2^30 would
    // need 2^31, which int cannot hold, so the power is reported as 0. Zero is treated like one.
    const int cases[][3] = {
        // n, getFftOrder, nextPowerOfTwo
        {1, 0, 1},
        {2, 1, 2},
        {3, 2, 4},
        {4, 2, 4},
        {5, 3, 8},
        {1024, 10, 1024},
        {1025, 11, 2048},
        {1 << 30, 30, 1 << 30},
        {(1 << 30) + 1, 31, 0},
        {0, 0, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(getFftOrder(c[0]), c[1]) << "n = " << c[0];
        EXPECT_EQ(nextPowerOfTwo(c[0]), c[2]) << "n = " << c[0];
    }
}

// The level names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryLevel, CorvfFFTClasses, ::testing::ValuesIn(fftLevels),
                         [](const ::testing::TestParamInfo<FftLevel>& info)
                         { return std::string(info.param.name); });
