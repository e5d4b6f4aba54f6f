// The small-order kernel tables slot by slot against the DFT, with the scale
// rules, in place and misaligned; the builds' agreement; the permutations and
// the block kernel of the SSE builds.

#include "SimdFftTestSupport.h"

#include "FftBlockKernel.h"
#include "FftSmallKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace simdffttest;
using fftreference::randomSignal;
using fftreference::relativeError;
namespace fft = orvale::simd::fft;

namespace
{
/** One build's table and the complex orders it holds. */
struct Table
{
    const char* name;
    // The pointer carries no length; slotsOf derives the count from lastComplexOrder instead, 2 *
    // (12 + 2 * 7) = 52 for a last order of 6 and 48 for 5.
    const SimdFftSmallKernel* slots;
    int lastComplexOrder;
};

const Table avxTable{"Avx", fft::simdFftSmallKernelsAvx.data(), 6};
const Table sse41Table{"Sse41", fft::simdFftSmallKernelsSse41.data(), 5};
const Table sse3Table{"Sse3", fft::simdFftSmallKernelsSse3.data(), 5};

// The SSE3 table is added without a check and always last. The comparison across builds takes
// back() as its reference, so a table appended after it would change that reference.
std::vector<Table> usableTables()
{
    std::vector<Table> tables;
    if (findBuild("Avx") != nullptr)
        tables.push_back(avxTable);
    if (findBuild("Sse41") != nullptr)
        tables.push_back(sse41Table);
    tables.push_back(sse3Table);
    return tables;
}

/** One slot and what it computes. */
struct Slot
{
    int index;
    bool inverse, complex, scaled;
    int order;
    int floats() const { return complex ? 2 << order : 1 << order; }
};

// The forward half comes first, then the inverse half. Each holds real orders 0 to 5 plain, the
// same scaled, the complex orders plain and then scaled. The half's length depends on the table,
// so one index can mean different kernels: 45 is 19 within the AVX half, scaled complex order 0,
// but 21 within an SSE half, scaled complex order 3.
std::vector<Slot> slotsOf(const Table& table)
{
    const int complexOrders = table.lastComplexOrder + 1;
    const int perDirection = 12 + 2 * complexOrders;
    std::vector<Slot> slots;
    for (int index = 0; index < 2 * perDirection; ++index)
    {
        const int i = index % perDirection;
        Slot s{index, index >= perDirection, i >= 12, false, 0};
        if (i < 12)
        {
            s.scaled = i >= 6;
            s.order = i % 6;
        }
        else
        {
            s.scaled = i >= 12 + complexOrders;
            s.order = (i - 12) % complexOrders;
        }
        slots.push_back(s);
    }
    return slots;
}

/** Runs a slot from src to dst (unscaled slots ignore the scale). */
void runSlot(const Table& table, const Slot& slot, const float* src, float* dst, float scale)
{
    // An entry has only the pointer of its kind set, so the slot's flag has to match its index: a
    // wrong one would call through null.
    const SimdFftSmallKernel& kernel = table.slots[slot.index];
    if (slot.scaled)
        kernel.scaled(src, dst, scale);
    else
        kernel.plain(src, dst);
}

std::vector<float> runSlot(const Table& table, const Slot& slot, const std::vector<float>& x,
                           float scale = 1.0f)
{
    std::vector<float> out(x.size());
    runSlot(table, slot, x.data(), out.data(), scale);
    return out;
}

/** The slot's exact result in double precision, unscaled. */
std::vector<double> referenceOf(const Slot& slot, const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    if (!slot.complex)
        return slot.inverse ? referenceInverse(x) : referenceForward(x);
    const int points = n / 2;
    // The directions differ in the sign of the angle alone. Neither divides by the number of
    // points, and a scaled slot's factor is left to the caller.
    const double sign = slot.inverse ? 1.0 : -1.0;
    std::vector<double> out(static_cast<size_t>(n));
    for (int k = 0; k < points; ++k)
    {
        std::complex<double> sum = 0.0;
        for (int t = 0; t < points; ++t)
        {
            // Reducing k * t modulo the number of points keeps the angle within one turn, so
            // rounding in a large multiple of pi does not grow with k * t. With at most 64 points
            // the product stays below 4096.
            const double angle = sign * 2.0 * M_PI * ((k * t) % points) / points;
            sum += std::complex<double>(x[2 * t], x[2 * t + 1]) *
                   std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[2 * k] = sum.real();
        out[2 * k + 1] = sum.imag();
    }
    return out;
}

std::string describe(const Table& table, const Slot& slot)
{
    return std::string(table.name) + " slot " + std::to_string(slot.index) + " (" +
           (slot.inverse ? "inverse " : "forward ") + (slot.complex ? "complex " : "real ") +
           (slot.scaled ? "scaled " : "") + "order " + std::to_string(slot.order) + ")";
}

TEST(SimdFftSmallKernels, everySlotHoldsTheKernelOfItsShape)
{
    // All three tables are walked, even one the machine cannot run, because the test only compares
    // pointers and calls no kernel.
    for (const Table& table : {avxTable, sse41Table, sse3Table})
        for (const Slot& slot : slotsOf(table))
        {
            const SimdFftSmallKernel& kernel = table.slots[slot.index];
            EXPECT_EQ(kernel.plain != nullptr, !slot.scaled) << describe(table, slot);
            EXPECT_EQ(kernel.scaled != nullptr, slot.scaled) << describe(table, slot);
        }
    EXPECT_EQ(fft::simdFftSmallKernelsAvx.size(), 52u);
    EXPECT_EQ(fft::simdFftSmallKernelsSse41.size(), 48u);
    // The order-0 copies are common to every build.
    EXPECT_EQ(fft::simdFftSmallKernelsAvx[0].plain, fft::fftSmallRealO0);
    // Slot 36 is 24 + 12, the plain inverse complex kernel of order 0. A transform of one point is
    // a copy in either direction.
    EXPECT_EQ(fft::simdFftSmallKernelsSse3[36].plain, fft::fftSmallComplexO0);
}

TEST(SimdFftSmallKernels, everySlotMatchesTheDftUnscaledAndScaled)
{
    for (const Table& table : usableTables())
        for (const Slot& slot : slotsOf(table))
        {
            const std::vector<float> x = randomSignal(slot.floats(), 40u + slot.index);
            const std::vector<double> want = referenceOf(slot, x);
            // A complex order spans as many floats as the next real order, so its bound is taken
            // one order higher.
            const int order = slot.complex ? slot.order + 1 : slot.order;
            EXPECT_LT(relativeError(runSlot(table, slot, x), want), accuracyBound(order))
                << describe(table, slot);
            if (!slot.scaled)
                continue;
            // A third is not exactly representable and the products round, so this check uses the
            // bound rather than equal bits.
            const float third = 1.0f / 3.0f;
            std::vector<double> scaledWant(want);
            for (double& v : scaledWant)
                v *= third;
            EXPECT_LT(relativeError(runSlot(table, slot, x, third), scaledWant),
                      accuracyBound(order))
                << describe(table, slot);
        }
}

TEST(SimdFftSmallKernels, scaledTwinsGiveTheUnscaledBitsAtOneAndExactHalvesAtOneHalf)
{
    for (const Table& table : usableTables())
        for (const Slot& slot : slotsOf(table))
        {
            if (!slot.scaled)
                continue;
            Slot twin = slot;
            // Both fields have to change together, because runSlot picks the pointer by the flag
            // and the entry by the index. AVX slot 45 becomes 45 - 7 = 38, the plain inverse
            // complex kernel of order 0; a real slot moves back by 6.
            twin.scaled = false;
            twin.index = slot.complex ? slot.index - (table.lastComplexOrder + 1) : slot.index - 6;
            const std::vector<float> x = randomSignal(slot.floats(), 70u + slot.index);
            const std::vector<float> plain = runSlot(table, twin, x);
            EXPECT_TRUE(bitIdentical(runSlot(table, slot, x, 1.0f), plain))
                << describe(table, slot);
            // Halving a float is exact unless the result is subnormal, so equal bits are expected
            // wherever a kernel applies the scale.
            std::vector<float> half(plain);
            for (float& v : half)
                v *= 0.5f;
            EXPECT_TRUE(bitIdentical(runSlot(table, slot, x, 0.5f), half)) << describe(table, slot);
        }
}

TEST(SimdFftSmallKernels, inPlaceAndMisalignedRunsGiveTheAlignedBits)
{
    for (const Table& table : usableTables())
        for (const Slot& slot : slotsOf(table))
        {
            const int n = slot.floats();
            const std::vector<float> x = randomSignal(n, 90u + slot.index);
            GuardedBlock src(sizeof(float) * n), dst(sizeof(float) * n);
            std::memcpy(src.floats(), x.data(), sizeof(float) * n);
            runSlot(table, slot, src.floats(), dst.floats(), 0.25f);
            const std::vector<float> want(dst.floats(), dst.floats() + n);
            // The destinations lie at 28, 24, 20 and 12, so source and destination are both off a
            // 16-byte multiple and never share an offset.
            for (int offset : {4, 8, 12, 20})
            {
                GuardedBlock a(sizeof(float) * n, offset), b(sizeof(float) * n, 32 - offset);
                std::memcpy(a.floats(), x.data(), sizeof(float) * n);
                runSlot(table, slot, a.floats(), b.floats(), 0.25f);
                EXPECT_TRUE(bitIdentical({b.floats(), b.floats() + n}, want))
                    << describe(table, slot) << ", offset " << offset;
                // Runs after the copying call because it overwrites the input in a.
                runSlot(table, slot, a.floats(), a.floats(), 0.25f);
                EXPECT_TRUE(bitIdentical({a.floats(), a.floats() + n}, want))
                    << describe(table, slot) << " in place, offset " << offset;
                EXPECT_TRUE(a.guardsIntact() && b.guardsIntact()) << describe(table, slot);
            }
        }
}

TEST(SimdFftSmallKernels, avxComplexInverseIsTheConjugateOfForwardOnTheConjugate)
{
    // avxTable is called directly below, without the filter of usableTables(), so the test has to
    // stop here if the build is not found.
    ASSERT_FALSE(findBuild("Avx") == nullptr)
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const auto conjugate = [](std::vector<float> v)
    {
        for (size_t i = 1; i < v.size(); i += 2)
            v[i] = -v[i];
        return v;
    };
    for (const Slot& slot : slotsOf(avxTable))
    {
        if (!slot.complex || slot.inverse)
            continue;
        Slot inverse = slot;
        inverse.inverse = true;
        // 26 is the length of the AVX table's half, 12 + 2 * 7, so slot 12 pairs with slot 38.
        inverse.index = slot.index + 26;
        const std::vector<float> z = randomSignal(slot.floats(), 120u + slot.index);
        // Conjugating the input, transforming forward and conjugating the output is mathematically
        // the inverse transform. Negation does not round, so the two can be held to equal bits.
        EXPECT_TRUE(bitIdentical(runSlot(avxTable, inverse, z, 0.375f),
                                 conjugate(runSlot(avxTable, slot, conjugate(z), 0.375f))))
            << describe(avxTable, slot);
    }
}

TEST(SimdFftSmallKernels, realKernelsGiveTheSameBitsInEveryBuildAndSseTablesAgreeSlotForSlot)
{
    const std::vector<Table> tables = usableTables();
    const Table& reference = tables.back(); // the SSE3 build runs everywhere
    for (const Table& table : tables)
        for (const Slot& slot : slotsOf(table))
        {
            // Tables of the same shape are compared in full, the AVX table only in real orders 0
            // to 4. The reference is also compared with itself, which shows that a repeated run
            // gives the same bits.
            const bool sameTableShape = table.lastComplexOrder == reference.lastComplexOrder;
            const bool realUpToFour = !slot.complex && slot.order <= 4;
            if (!sameTableShape && !realUpToFour)
                continue;
            Slot there = slot;
            // Real slots keep their place within a half; only the inverse half starts two later in
            // the AVX table, so its slot 28 is slot 26 in the SSE3 table.
            if (!sameTableShape)
                there.index = slot.index - (slot.inverse ? 2 : 0); // 26 -> 24 slots per direction
            const std::vector<float> x = randomSignal(slot.floats(), 150u + slot.index);
            EXPECT_TRUE(
                bitIdentical(runSlot(table, slot, x, 0.125f), runSlot(reference, there, x, 0.125f)))
                << describe(table, slot);
        }
}

TEST(SimdFftSmallKernels, knownTransformsOfTheSmallestOrders)
{
    for (const Table& table : usableTables())
    {
        const auto forward2 = table.slots[2].plain;
        const auto inverse2 = table.slots[12 + 2 * (table.lastComplexOrder + 1) + 2].plain;
        std::vector<float> spectrum(4), signal(4);
        const float x[4] = {1, 2, 3, 4};
        forward2(x, spectrum.data());
        // The spectrum is packed: the sum 1 + 2 + 3 + 4 = 10, the alternating sum 1 - 2 + 3 - 4 =
        // -2, then bin 1 as the pair (1 - 3, 4 - 2) = (-2, 2).
        EXPECT_EQ(spectrum, (std::vector<float>{10, -2, -2, 2})) << table.name;
        inverse2(spectrum.data(), signal.data());
        // The plain inverse does not divide by the length, so the input returns multiplied by 4.
        EXPECT_EQ(signal, (std::vector<float>{4, 8, 12, 16})) << table.name;

        const float impulse[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        std::vector<float> out(8);
        // Every bin of an impulse is 1 + 0i: the first two values are the real bins 0 and 4, the
        // remaining pairs are bins 1 to 3.
        table.slots[3].plain(impulse, out.data());
        EXPECT_EQ(out, (std::vector<float>{1, 1, 1, 0, 1, 0, 1, 0})) << table.name;

        // Order 0 copies bit patterns: a NaN payload and -0.0 pass unchanged.
        for (const uint32_t bits : {0x7FA12345u, 0x80000000u})
        {
            float in, got;
            std::memcpy(&in, &bits, 4);
            table.slots[0].plain(&in, &got);
            // Compared as bytes, since a NaN is unequal to itself and -0.0 equals 0.0.
            EXPECT_EQ(std::memcmp(&in, &got, 4), 0) << table.name;
        }
    }
}

struct SseMembers
{
    const char* name;
    void (*inPlace)(float*, int64_t, const int32_t*);
    void (*copy)(const float*, float*, int64_t, const int32_t*);
    // The count is in complex values. The last argument is the output flag: 1 leaves interleaved
    // pairs, the other values tried here leave blocks of four.
    void (*forward)(float*, uint64_t, const float*, float*, int);
    void (*inverse)(float*, uint64_t, const float*, float*, int);
};

std::vector<SseMembers> sseMembers()
{
    std::vector<SseMembers> members;
    if (findBuild("Sse41") != nullptr)
        members.push_back({"Sse41", fft::fftBitReverseInPlaceSse41, fft::fftBitReverseCopySse41,
                           fft::fftBlockKernelForwardSse41, fft::fftBlockKernelInverseSse41});
    members.push_back({"Sse3", fft::fftBitReverseInPlaceSse3, fft::fftBitReverseCopySse3,
                       fft::fftBlockKernelForwardSse3, fft::fftBlockKernelInverseSse3});
    return members;
}

TEST(SimdFftPermutations, bitReversalsEqualTheDefinitionAtEveryAlignment)
{
    for (const SseMembers& members : sseMembers())
        for (int bits = 3; bits <= 18; ++bits)
        {
            const int n = 1 << bits;
            std::vector<int32_t> table(static_cast<size_t>(n / 4 + 16));
            fft::buildBitReverseTable(bits, table.data());
            const std::vector<float> z = randomSignal(2 * n, static_cast<unsigned>(bits));
            const std::vector<float> want = bitReversed(z, bits);
            for (int offset : {0, 4, 8})
            {
                GuardedBlock a(sizeof(float) * 2 * n, offset), b(sizeof(float) * 2 * n, offset);
                std::memcpy(a.floats(), z.data(), sizeof(float) * 2 * n);
                // The copy runs first, because the in-place reversal below needs a still in its
                // original order and then overwrites it.
                members.copy(a.floats(), b.floats(), n, table.data());
                EXPECT_TRUE(bitIdentical({b.floats(), b.floats() + 2 * n}, want))
                    << members.name << " copy, K = " << bits << ", offset " << offset;
                members.inPlace(a.floats(), n, table.data());
                EXPECT_TRUE(bitIdentical({a.floats(), a.floats() + 2 * n}, want))
                    << members.name << " in place, K = " << bits << ", offset " << offset;
                EXPECT_TRUE(a.guardsIntact() && b.guardsIntact()) << bits;
            }
        }
}

TEST(SimdFftBlockKernel, bitReversedInputGivesTheDftInPlaceAndMisaligned)
{
    for (const SseMembers& members : sseMembers())
    {
        const Build& build = *findBuild(members.name);
        for (int order : {7, 12, 15, 17})
        {
            Plan plan(build, order);
            ASSERT_EQ(plan.initStatus, statusOk);
            // The kernel works on half as many complex values as the plan has real ones, so an
            // index has order - 1 bits: 2048 values and 11 bits for order 12.
            const int values = plan.n / 2;
            const std::vector<float> z = randomSignal(2 * values, 500u + order);
            const std::vector<float> reversed = bitReversed(z, order - 1);
            for (bool inverse : {false, true})
            {
                auto run = members.forward;
                if (inverse)
                    run = members.inverse;
                // Filled at offset 0, which therefore has to come first in the loop. Only that run
                // is measured against the DFT; the other offsets must match its bits, and so its
                // accuracy.
                std::vector<float> want;
                for (int offset : {0, 4, 8})
                {
                    GuardedBlock data(sizeof(float) * 2 * values, offset);
                    std::memcpy(data.floats(), reversed.data(), sizeof(float) * 2 * values);
                    float* work = fft::alignUp32(static_cast<float*>(plan.work->data()));
                    run(data.floats(), values, plan.record->radixTwiddles, work, 1);
                    const std::vector<float> got(data.floats(), data.floats() + 2 * values);
                    if (offset == 0)
                    {
                        want = got;
                        EXPECT_LT(relativeError(got, complexDft(z, inverse)), accuracyBound(order))
                            << members.name << ", order " << order;
                    }
                    EXPECT_TRUE(bitIdentical(got, want))
                        << members.name << ", order " << order << ", offset " << offset;
                    EXPECT_TRUE(data.guardsIntact() && plan.guardsIntact()) << order;
                }
            }
        }
    }
}

/** Interleaved pairs regrouped as blocks of four real parts, then four
    imaginary parts. */
std::vector<float> inBlocksOfFour(const std::vector<float>& pairs)
{
    std::vector<float> blocks(pairs.size());
    // With k = 5 the pair at 10 and 11 goes to 9 and 13. The number of pairs has to be a multiple
    // of four, or imaginary parts of the last block would land past the end.
    for (size_t k = 0; k < pairs.size() / 2; ++k)
    {
        blocks[8 * (k / 4) + k % 4] = pairs[2 * k];
        blocks[8 * (k / 4) + 4 + k % 4] = pairs[2 * k + 1];
    }
    return blocks;
}

TEST(SimdFftBlockKernel, outputFlagOtherThanOneGivesTheSameBitsInBlocksOfFour)
{
    for (const SseMembers& members : sseMembers())
    {
        const Build& build = *findBuild(members.name);
        for (int order : {7, 13})
        {
            Plan plan(build, order);
            const int values = plan.n / 2;
            const std::vector<float> reversed =
                bitReversed(randomSignal(2 * values, 600u + order), order - 1);
            float* work = fft::alignUp32(static_cast<float*>(plan.work->data()));
            for (bool inverse : {false, true})
            {
                const auto run = inverse ? members.inverse : members.forward;
                // The kernel overwrites its data, so this run gets its own copy and reversed stays
                // intact for the runs with other flags.
                std::vector<float> interleaved = reversed;
                run(interleaved.data(), values, plan.record->radixTwiddles, work, 1);
                const std::vector<float> want = inBlocksOfFour(interleaved);
                // The flag changes the layout alone, so the regrouped result of flag 1 has to
                // match bit for bit for zero, a larger value and a negative one.
                for (int flag : {0, 2, -1})
                    for (int offset : {0, 4})
                    {
                        GuardedBlock data(sizeof(float) * 2 * values, offset);
                        std::memcpy(data.floats(), reversed.data(), sizeof(float) * 2 * values);
                        run(data.floats(), values, plan.record->radixTwiddles, work, flag);
                        EXPECT_TRUE(bitIdentical({data.floats(), data.floats() + 2 * values}, want))
                            << members.name << ", order " << order << ", flag " << flag
                            << ", offset " << offset;
                        EXPECT_TRUE(data.guardsIntact()) << order;
                    }
            }
        }
    }
}

TEST(SimdFftBlockKernel, sse3OrderSeventeenAgreesWithSse41WithinRounding)
{
    ASSERT_FALSE(findBuild("Sse41") == nullptr)
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    for (int flag : {fftScaleNone, fftScaleForward, fftScaleSqrtBoth})
    {
        Plan a(*findBuild("Sse41"), 17, flag), b(*findBuild("Sse3"), 17, flag);
        const std::vector<float> x = randomSignal(a.n, 17);
        const std::vector<float> fa = a.forward(x), fb = b.forward(x);
        EXPECT_LT(relativeError(fb, std::vector<double>(fa.begin(), fa.end())), accuracyBound(17))
            << flag;
        // Both inverses start from fa, so the difference between the two forward results does not
        // count here.
        const std::vector<float> ia = a.inverse(fa), ib = b.inverse(fa);
        EXPECT_LT(relativeError(ib, std::vector<double>(ia.begin(), ia.end())), accuracyBound(17))
            << flag;
    }
}
} // namespace
