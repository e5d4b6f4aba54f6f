#include <VectorFft/CpuFeatures.h>
#include <VectorFft/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <xmmintrin.h>

namespace
{

constexpr unsigned towardZero = 3u << 13;
constexpr unsigned roundingField = 3u << 13;
constexpr unsigned flushToZero = 1u << 15;
constexpr unsigned denormalsAreZero = 1u << 6;

/** Puts a caller's MXCSR in place for one test and the process default back after it. */
class CallerMode
{
public:
    explicit CallerMode(unsigned mode) : previous(_mm_getcsr()) { _mm_setcsr(mode); }
    ~CallerMode() { _mm_setcsr(previous); }
    CallerMode(const CallerMode&) = delete;
    CallerMode& operator=(const CallerMode&) = delete;

private:
    unsigned previous;
};

// Callers' modes that differ from the library's in every field it sets: the
// rounding mode, exception masks (divide-by-zero and invalid unmasked), the
// sticky flags (inexact, underflow, invalid raised) and FTZ/DAZ already set.
const unsigned callerModes[] = {
    0x1F80u,                                  // the process default
    0x1F80u | towardZero | 0x31u,             // toward zero, flags raised
    (0x1F80u & ~0x0280u) | (1u << 13),        // downward, two exceptions unmasked
    0x1F80u | flushToZero | denormalsAreZero, // the library's own flush bits already set
};

TEST(ScopedFlushDenormals, setsTheLibrarysModeAndGivesBackTheCallersExactMxcsr)
{
    for (const unsigned mode : callerModes)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "caller's MXCSR " << mode);
        const CallerMode caller(mode);
        const unsigned before = _mm_getcsr();
        {
            const ScopedFlushDenormals guard;
            const unsigned inside = _mm_getcsr();
            EXPECT_EQ(inside, ScopedFlushDenormals::libraryMode());
            EXPECT_EQ(inside & roundingField, 0u) << "round to nearest";
            EXPECT_EQ(inside & 0x3Fu, 0u) << "no flags";
            EXPECT_EQ(inside & 0x1F80u, 0x1F80u) << "every exception masked";
            EXPECT_NE(inside & flushToZero, 0u);
            {
                const ScopedFlushDenormals nested;
                EXPECT_EQ(_mm_getcsr(), inside);
            }
            EXPECT_EQ(_mm_getcsr(), inside);
        }
        EXPECT_EQ(_mm_getcsr(), before);
    }
}

TEST(ScopedFlushDenormals, restoresTheCallersMxcsrWhenAnExceptionPassesThrough)
{
    for (const unsigned mode : callerModes)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "caller's MXCSR " << mode);
        const CallerMode caller(mode);
        const unsigned before = _mm_getcsr();
        EXPECT_THROW(
            {
                const ScopedFlushDenormals guard;
                volatile float tiny = 1e-30f;
                volatile float product = tiny * tiny; // raises underflow and inexact inside
                (void)product;
                throw std::runtime_error("leaves the guarded call");
            },
            std::runtime_error);
        EXPECT_EQ(_mm_getcsr(), before);
    }
}

TEST(ScopedFlushDenormals, flushesSubnormalResultsAndInputsToZeroInsideOnly)
{
    volatile float tiny = 1e-20f; // its square, 1e-40, is subnormal
    volatile float subnormal = 1e-40f;
    ASSERT_NE(tiny * tiny, 0.0f) << "the default mode keeps subnormal results";
    {
        const ScopedFlushDenormals guard;
        volatile float product = tiny * tiny;
        EXPECT_EQ(product, 0.0f);
        volatile float scaled = subnormal * 1.0f;
        if (simdHasDenormalsAreZero() != 0)
        {
            EXPECT_EQ(scaled, 0.0f) << "a subnormal input reads as zero";
        }
    }
    volatile float after = tiny * tiny;
    EXPECT_NE(after, 0.0f);
}

} // namespace
