/*
 * Answers processor questions straight from CPUID, issuing the instruction again on each call
 * because nothing here is cached. The feature probes reduce a register bit to 0 or 1 through the
 * same small helpers. The full record takes its leaf 1 fields from a single read, then calls the
 * 64-bit and core-count probes, which query their own leaves.
 */
#include "CpuidProvider.h"

#include <VectorFft/CpuFeatures.h>

// Single-purpose probes and the processor record, kept for diagnostics.

namespace
{

using orvale::cpu::runCpuid;

struct Leaf1
{
    int eax, ebx, ecx, edx;
};

Leaf1 readLeaf1()
{
    int r[4];
    runCpuid(r, 1, 0);
    return {r[0], r[1], r[2], r[3]};
}

int bit(int reg, int index)
{
    return static_cast<int>((static_cast<unsigned>(reg) >> index) & 1u);
}

int leaf1EdxBit(int index)
{
    return bit(readLeaf1().edx, index);
}

int leaf1EcxBit(int index)
{
    return bit(readLeaf1().ecx, index);
}

int hyperThreading(const Leaf1& leaf1)
{
    // The flag alone is not enough: an EBX of 0x00100800 yields 16 logical processors and passes,
    // while a count of 1 gives 0 even with bit 28 set.
    const int logicalProcessors = (leaf1.ebx >> 16) & 0xFF;
    return bit(leaf1.edx, 28) != 0 && logicalProcessors > 1 ? 1 : 0;
}

} // namespace

int simdHasTimeStampCounter(void)
{
    return leaf1EdxBit(4);
}

int simdHasMmx(void)
{
    return leaf1EdxBit(23);
}

int simdHasSse(void)
{
    return leaf1EdxBit(25);
}

int simdHasSse2(void)
{
    return leaf1EdxBit(26);
}

int simdHasHyperThreading(void)
{
    return hyperThreading(readLeaf1());
}

int simdHasSse3(void)
{
    return leaf1EcxBit(0);
}

int simdHasSsse3(void)
{
    return leaf1EcxBit(9);
}

int simdHasSse41(void)
{
    return leaf1EcxBit(19);
}

int simdHasSse42(void)
{
    return leaf1EcxBit(20);
}

int simdHasMovbe(void)
{
    return leaf1EcxBit(22);
}

int simdHas64BitMode(void)
{
    int r[4];
    runCpuid(r, static_cast<int>(0x80000000u), 0);
    // EAX holds the highest extended leaf. Compared as signed, a reply of 0 would rank above
    // 0x80000001, which is negative as an int.
    if (static_cast<unsigned>(r[0]) < 0x80000001u)
        return 0;
    runCpuid(r, static_cast<int>(0x80000001u), 0);
    return bit(r[3], 29);
}

int simdCoresPerPackage(void)
{
    if (simdCpuidMaxLeaf() < 4)
        return 1;
    int r[4];
    runCpuid(r, 4, 0);
    // The field stores one less than the number returned: 0x1C000000 >> 26 is 7, giving 8.
    return static_cast<int>((static_cast<unsigned>(r[0]) >> 26) & 0x3F) + 1;
}

std::uint64_t simdReadTimeStamp(void)
{
    unsigned low = 0, high = 0;
    // RDTSC splits the counter over EDX:EAX and does not serialize, so earlier instructions may
    // still be running when it is read.
    __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

SimdStatus simdGetCpuInfo(SimdCpuInfo* info)
{
    if (info == nullptr)
        return statusNullPointer;
    const int maxLeaf = simdCpuidMaxLeaf();
    const Leaf1 leaf1 = readLeaf1();
    const unsigned eax = static_cast<unsigned>(leaf1.eax);

    // Zeroed first, so the leaf 2 fields stay 0 when that leaf is absent; the caller's record is
    // written only once everything is filled in.
    SimdCpuInfo result{};
    // Fields stay raw, with the extended parts kept apart: 0x000906EA gives stepping 10, model 14,
    // family 6, extended model 9.
    result.stepping = static_cast<int>(eax & 0xF);
    result.model = static_cast<int>((eax >> 4) & 0xF);
    result.family = static_cast<int>((eax >> 8) & 0xF);
    result.processorType = static_cast<int>((eax >> 12) & 0x3);
    result.extendedModel = static_cast<int>((eax >> 16) & 0xF);
    result.extendedFamily = static_cast<int>((eax >> 20) & 0xFF);
    result.featureEdx = static_cast<std::uint32_t>(leaf1.edx);
    if (maxLeaf >= 2)
    {
        int r[4];
        runCpuid(r, 2, 0);
        result.leaf2Eax = static_cast<std::uint32_t>(r[0]);
        result.leaf2Edx = static_cast<std::uint32_t>(r[3]);
    }
    result.hasMmx = bit(leaf1.edx, 23);
    result.hasSse = bit(leaf1.edx, 25);
    result.hasSse2 = bit(leaf1.edx, 26);
    result.hasHyperThreading = hyperThreading(leaf1);
    result.hasSse3 = bit(leaf1.ecx, 0);
    result.has64BitMode = simdHas64BitMode();
    result.hasSsse3 = bit(leaf1.ecx, 9);
    result.hasSse41 = bit(leaf1.ecx, 19);
    result.hasSse42 = bit(leaf1.ecx, 20);
    result.hasMovbe = bit(leaf1.ecx, 22);
    result.hasAvx = bit(leaf1.ecx, 28);
    result.hasOsxsave = bit(leaf1.ecx, 27);
    result.coresPerPackage = simdCoresPerPackage();
    *info = result;
    return statusOk;
}
