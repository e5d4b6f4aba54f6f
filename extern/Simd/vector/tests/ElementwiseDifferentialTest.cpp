/*
 * Drives every build through one table of operations, each row pairing a call on the build with a
 * scalar function for one element. For each build, row, offset and length the main test draws
 * fresh inputs, runs the call in place and lets close judge each element by the row's tolerance.
 * Zero fill and magnitude don't fit the table's shape and have tests of their own; magnitude takes
 * the SSE3 entry as its reference. All data comes from fixed seeds.
 */
#include "BuildTable.h"

#include <OrvTest/GuardedArray.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

// Every element-wise entry of every build against a plain scalar reference,
// over lengths 0..100 and 1000..1040 and start offsets of 0..7 floats (and
// odd byte addresses where the entry allows them), with guard zones around
// each array that must come back untouched.

namespace
{

/** An array of floats at a chosen byte offset from a 64-byte boundary, between guard zones. */
using GuardedArray = orvtest::GuardedArray<float>;

// Zero is included to check the refusal of an empty array. The 41 consecutive long lengths cover
// every remainder modulo 32, so tails of each size also follow a long body.
std::vector<int> lengths()
{
    std::vector<int> result;
    for (int n = 0; n <= 100; ++n)
        result.push_back(n);
    for (int n = 1000; n <= 1040; ++n)
        result.push_back(n);
    return result;
}

// Results are in bytes. Multiples of 4 up to 28 place the start at every float position in a
// 32-byte vector; 1 and 7 put the floats themselves off their 4-byte alignment.
std::vector<int> offsets(bool oddBytes)
{
    std::vector<int> result;
    for (int k = 0; k < 8; ++k)
        result.push_back(4 * k);
    if (oddBytes)
    {
        result.push_back(1);
        result.push_back(7);
    }
    return result;
}

// Advances the caller's engine, so each call gives new values. A skipped build draws nothing, so
// the data a later build sees depends on which builds the machine supports.
std::vector<float> randomFloats(std::mt19937& random, int n, float low, float high)
{
    std::uniform_real_distribution<float> value(low, high);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = value(random);
    return v;
}

// Comparing patterns tells -0 from +0, which the == operator does not.
std::uint32_t bits(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

/** Distance in units in the last place between two finite floats of one sign. */
long long ulpDistance(float a, float b)
{
    // Neighbouring floats of one sign have neighbouring patterns: 1.0f is 0x3F800000 and the next
    // float 0x3F800001, a distance of 1. Widening first keeps the subtraction from wrapping.
    return std::llabs(static_cast<long long>(bits(a)) - static_cast<long long>(bits(b)));
}

enum class Compare
{
    bitExact,
    relative21, // within 2^-21 relative
    twoUlp,
};

/** One operation: its call, its scalar reference, and its inputs. */
struct Operation
{
    const char* name;
    Compare compare;
    // False keeps the offsets to multiples of 4 bytes.
    bool oddBytesAllowed;
    float low, high; // the inputs' range
    // Runs the entry on srcDst with the second and third inputs.
    std::function<int(const ElementwiseBuild&, float* srcDst, const float* b, const float* c,
                      int n)>
        call;
    // Here x is the element before the call, and b and c are the elements at the same index of the
    // other inputs.
    std::function<float(float x, float b, float c)> reference;
};

// Inputs that an operation doesn't use stay unnamed in its row. The two replacements treat the
// limit alike, keeping an element equal to 0.25, but their comparisons differ for NaN: below
// replaces it, above keeps it.
const Operation operations[] = {
    {"replaceBelow", Compare::bitExact, true, -2, 2,
     [](const ElementwiseBuild& e, float* x, const float*, const float*, int n)
     { return e.replaceBelow(x, n, 0.25f, -7.0f); },
     [](float x, float, float) { return 0.25f <= x ? x : -7.0f; }},
    {"replaceAbove", Compare::bitExact, true, -2, 2,
     [](const ElementwiseBuild& e, float* x, const float*, const float*, int n)
     { return e.replaceAbove(x, n, 0.25f, 9.0f); },
     [](float x, float, float) { return 0.25f < x ? 9.0f : x; }},
    {"addScalar", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float*, const float*, int n)
     { return e.addScalar(0.3f, x, n); },
     [](float x, float, float) { return x + 0.3f; }},
    {"mulScalar", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float*, const float*, int n)
     { return e.mulScalar(-1.7f, x, n); },
     [](float x, float, float) { return x * -1.7f; }},
    {"addInPlace", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float* b, const float*, int n)
     { return e.addInPlace(b, x, n); },
     [](float x, float b, float) { return x + b; }},
    {"subInPlace", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float* b, const float*, int n)
     { return e.subInPlace(b, x, n); },
     [](float x, float b, float) { return x - b; }},
    {"mulInPlace", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float* b, const float*, int n)
     { return e.mulInPlace(b, x, n); },
     [](float x, float b, float) { return x * b; }},
    {"multiplyAccumulate", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float* b, const float* c, int n)
     { return e.multiplyAccumulate(b, c, x, n); },
     [](float x, float b, float c)
     {
         // Without volatile the compiler could fuse the multiplication and addition into one
         // operation with a single rounding, and the last bit could differ from a kernel that
         // rounds twice.
         const volatile float product = b * c; // rounded before the addition
         return product + x;
     }},
    {"absInPlace", Compare::bitExact, true, -100, 100,
     [](const ElementwiseBuild& e, float* x, const float*, const float*, int n)
     { return e.absInPlace(x, n); },
     [](float x, float, float) { return std::fabs(x); }},
    {"divInPlace", Compare::twoUlp, true, 0.01f, 1000,
     [](const ElementwiseBuild& e, float* x, const float* b, const float*, int n)
     { return e.divInPlace(b, x, n); },
     [](float x, float b, float) { return static_cast<float>(static_cast<double>(x) / b); }},
    // The square root asks for 4-byte aligned arrays.
    {"sqrtInPlace", Compare::relative21, false, 1e-3f, 1e6f,
     [](const ElementwiseBuild& e, float* x, const float*, const float*, int n)
     { return e.sqrtInPlace(x, n); },
     [](float x, float, float) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }},
};

bool close(Compare compare, float got, float expected)
{
    switch (compare)
    {
    case Compare::bitExact:
        return bits(got) == bits(expected);
    case Compare::relative21:
        // Worked in double so that the tolerance itself doesn't round: an expected 2.0 allows a
        // difference of 2^-20. A NaN result fails, because its comparison is false.
        return std::fabs(static_cast<double>(got) - expected) <=
               std::ldexp(1.0, -21) * std::fabs(static_cast<double>(expected));
    case Compare::twoUlp:
        // The division row draws only from 0.01 to 1000, so expected quotients are positive, as
        // the distance needs, and no divisor is zero.
        return ulpDistance(got, expected) <= 2;
    }
    return false;
}

TEST(SimdElementwise, everyEntryMatchesTheScalarReferenceAtEveryLengthAndOffset)
{
    std::mt19937 random(2201);
    for (const ElementwiseBuild& build : elementwiseBuilds)
    {
        // Running a build on a processor without its instructions would end the whole test
        // program.
        if (!build.supported())
            continue;
        for (const Operation& op : operations)
        {
            for (int offset : offsets(op.oddBytesAllowed))
            {
                for (int n : lengths())
                {
                    SCOPED_TRACE(::testing::Message() << build.name << " " << op.name << ", offset "
                                                      << offset << " bytes, n " << n);
                    // All three inputs are drawn even if the operation ignores some. The second
                    // and third arrays start 12 and 20 bytes further on, modulo 32: an offset of 4
                    // gives 16 and 24.
                    const std::vector<float> x = randomFloats(random, n, op.low, op.high);
                    const std::vector<float> b = randomFloats(random, n, op.low, op.high);
                    const std::vector<float> c = randomFloats(random, n, op.low, op.high);
                    // The other inputs sit at an offset of their own.
                    GuardedArray srcDst(x, offset), second(b, (offset + 12) % 32),
                        third(c, (offset + 20) % 32);
                    // The call overwrites srcDst, while x is const and keeps the original values
                    // for the reference.
                    const int status =
                        op.call(build, srcDst.data(), second.data(), third.data(), n);
                    // Fatal, so a refused call isn't followed by a failure for each element.
                    ASSERT_EQ(status, n == 0 ? statusBadLength : statusOk);
                    ASSERT_TRUE(srcDst.guardsIntact());
                    for (int i = 0; i < n; ++i)
                    {
                        const float expected = n == 0 ? 0.0f : op.reference(x[i], b[i], c[i]);
                        ASSERT_PRED3(close, op.compare, srcDst.at(i), expected)
                            << "element " << i << " of " << x[i] << ", " << b[i];
                    }
                    if (n == 0)
                    {
                        for (size_t i = 0; i < x.size(); ++i)
                            ASSERT_EQ(bits(srcDst.at(i)), bits(x[i]));
                    }
                }
            }
        }
    }
}

TEST(SimdElementwise, zeroFillsExactlyTheArrayAtEveryLengthAndOffset)
{
    for (const ElementwiseBuild& build : elementwiseBuilds)
    {
        if (!build.supported())
            continue;
        for (int offset : offsets(true))
        {
            for (int n : lengths())
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ", offset " << offset << " bytes, n " << n);
                // Starts from -3 so an element that was skipped shows. The bit comparison below
                // also rejects -0.
                GuardedArray array(std::vector<float>(static_cast<size_t>(n), -3.0f), offset);
                ASSERT_EQ(build.zero(array.data(), n), n == 0 ? statusBadLength : statusOk);
                ASSERT_TRUE(array.guardsIntact());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(array.at(i)), 0u) << "element " << i;
            }
        }
    }
}

TEST(SimdElementwise, magnitudesOfAllBuildsAreBitIdenticalToTheSse3Entry)
{
    std::mt19937 random(2202);
    for (int offset = 0; offset < 8; ++offset)
    {
        for (int n : lengths())
        {
            if (n == 0)
                continue;
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", n " << n);
            // Each result takes a pair of floats, so the source is twice as long as the
            // destination.
            std::vector<float> values = randomFloats(random, 2 * n, -1e3f, 1e3f);
            // These two floats are the pair behind result 5, hence the need for at least six
            // results. With n = 6 they are the last two values.
            if (n > 5)
                values[10] = values[11] = 0.0f; // sends one block to the exact root
            GuardedArray src(values, 4 * offset);
            GuardedArray expected(std::vector<float>(static_cast<size_t>(n)), 4 * offset);
            ASSERT_EQ(simdMagnitudeSse3(src.data(), expected.data(), n), statusOk);
            for (const ElementwiseBuild& build : elementwiseBuilds)
            {
                if (!build.supported())
                    continue;
                // A new destination for each build, so values left by the one before can't pass
                // for its own.
                GuardedArray dst(std::vector<float>(static_cast<size_t>(n)), 4 * offset);
                ASSERT_EQ(build.magnitude(src.data(), dst.data(), n), statusOk);
                ASSERT_TRUE(dst.guardsIntact());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(dst.at(i)), bits(expected.at(i)))
                        << build.name << " value " << i;
            }
        }
    }
}

} // namespace
