/*
 * Picks a SIMD level for the vector-operation table in three steps: gather the processor facts,
 * test them from AVX downwards, and run the matching installer. A level is taken only when the
 * facts support it and the cap reaches it. The middle step depends on its arguments alone, while
 * the other two read the processor or write the table.
 */
#include "ProcessorLevels.h"

#include "base/CpuidProvider.h"

#include <VectorFft/CpuFeatures.h>

namespace
{
bool bit(std::uint32_t reg, int index)
{
    return ((reg >> index) & 1u) != 0;
}

constexpr int ecxSse3 = 0;
constexpr int ecxSse42 = 20;
constexpr int ecxOsxsave = 27;
constexpr int ecxAvx = 28;
constexpr int edxSse2 = 26;

// XCR0 bits 1 and 2: the operating system saves the SSE and the AVX register
// state. Without both, AVX instructions would corrupt state on a task switch.
constexpr std::uint64_t xcr0SseAndAvx = 6;
} // namespace

ProcessorFacts probeProcessorFacts()
{
    ProcessorFacts facts;
    int regs[4] = {0, 0, 0, 0};
    orvale::cpu::runCpuid(regs, 1, 0);
    facts.leaf1Ecx = static_cast<std::uint32_t>(regs[2]);
    facts.leaf1Edx = static_cast<std::uint32_t>(regs[3]);
    std::uint64_t mask = 0;
    int scratch[4] = {0, 0, 0, 0};
    // On failure featureMask stays 0, which rules out AVX but not the lower levels, since those
    // rest on the CPUID bits alone.
    if (simdGetCpuFeatures(&mask, scratch) == statusOk)
        facts.featureMask = mask;
    // XGETBV faults unless the operating system enabled it, which OSXSAVE reports.
    if (bit(facts.leaf1Ecx, ecxOsxsave) && bit(facts.leaf1Ecx, ecxAvx))
        facts.xcr0 = orvale::cpu::runXgetbv(0);
    return facts;
}

int selectProcessorLevel(const ProcessorFacts& facts, int cap)
{
    const bool avxInMask = (facts.featureMask & (cpuFeatureAvx | cpuFeatureAvxUsable)) != 0;
    // Both state bits must be set: an xcr0 of 7 masks to 6 and passes, while 3 masks to 2 and
    // leaves the choice to the SSE tests below.
    const bool avxUsable = avxInMask && bit(facts.leaf1Ecx, ecxAvx) &&
                           bit(facts.leaf1Ecx, ecxOsxsave) &&
                           (facts.xcr0 & xcr0SseAndAvx) == xcr0SseAndAvx;
    if (avxUsable && cap >= vectorLevelAvx)
        return vectorLevelAvx;
    if (bit(facts.leaf1Ecx, ecxSse42) && cap >= vectorLevelSse4)
        return vectorLevelSse4;
    if (bit(facts.leaf1Ecx, ecxSse3) && cap >= vectorLevelSse3)
        return vectorLevelSse3;
    if (bit(facts.leaf1Edx, edxSse2) && cap >= vectorLevelSse2)
        return vectorLevelSse2;
    return vectorLevelPortable;
}

int installProcessorLevel(VectorOpTable& table, int cap, int currentLevel)
{
    switch (selectProcessorLevel(probeProcessorFacts(), cap))
    {
    case vectorLevelAvx:
        return installAvxVectorOps(table);
    case vectorLevelSse4:
        return installSse4VectorOps(table);
    case vectorLevelSse3:
        return installSse3VectorOps(table);
    case vectorLevelSse2:
        return installSse2VectorOps(table);
    // No installer ran, so the table is unchanged and the caller's level still describes it.
    default:
        return currentLevel;
    }
}
