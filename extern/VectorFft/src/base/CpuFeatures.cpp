/*
 * Answers questions about the processor from CPUID and XGETBV, chiefly a mask of feature bits and
 * the size of the largest cache. Both instructions are reached through runCpuid and runXgetbv,
 * which call replaceable function pointers, so one substitution changes the source of every
 * register value read here. The mask and the cache size are worked out on first request and then
 * kept in atomics, each published by its own flag or status. Values already kept survive a change
 * of the pointers until resetCachedCpuValues clears them.
 */
#include "CpuidProvider.h"

#include <VectorFft/CpuFeatures.h>

#include <atomic>
#include <climits>
#include <cpuid.h>

namespace orvale::cpu
{
namespace
{

void hardwareCpuid(int regs[4], int leaf, int subleaf)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(static_cast<unsigned>(leaf), static_cast<unsigned>(subleaf), a, b, c, d);
    // The order is EAX, EBX, ECX, EDX; the decoding below indexes by it, so a replacement function
    // has to fill regs the same way.
    regs[0] = static_cast<int>(a);
    regs[1] = static_cast<int>(b);
    regs[2] = static_cast<int>(c);
    regs[3] = static_cast<int>(d);
}

std::uint64_t hardwareXgetbv(unsigned index)
{
    // Spelled out rather than _xgetbv() so this file needs no -mxsave; the
    // callers only get here once CPUID reported OSXSAVE.
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Neither pointer is ever null: they start at the hardware versions and setCpuidFunctions turns
// null back into those, so the callers need no check.
std::atomic<CpuidFunction> cpuidFunction{&hardwareCpuid};
std::atomic<XgetbvFunction> xgetbvFunction{&hardwareXgetbv};

// The cached answers. Racing first callers compute identical values, so the
// only requirement is that a reader who sees the flag also sees the value:
// the value is stored before the flag (release) and read after it (acquire).
std::atomic<std::uint64_t> cachedMask{0};
std::atomic<bool> maskBuilt{false};

// Has to differ from every status probeLargestCache can give, or a finished probe would look like
// none and be repeated on each call.
constexpr int cacheNotProbed = 1;
std::atomic<int> cacheStatus{cacheNotProbed};
std::atomic<int> cacheSize{0};

bool bit(int reg, int index)
{
    return ((static_cast<unsigned>(reg) >> index) & 1u) != 0;
}

std::uint64_t buildMask()
{
    int r[4];
    runCpuid(r, 1, 0);
    const int ecx = r[2], edx = r[3];
    struct Source
    {
        std::uint64_t feature;
        int reg;
        int index;
    };
    const Source sources[] = {
        {cpuFeatureMmx, edx, 23},   {cpuFeatureSse, edx, 25},   {cpuFeatureSse2, edx, 26},
        {cpuFeatureSse3, ecx, 0},   {cpuFeatureSsse3, ecx, 9},  {cpuFeatureMovbe, ecx, 22},
        {cpuFeatureSse41, ecx, 19}, {cpuFeatureSse42, ecx, 20}, {cpuFeatureAvx, ecx, 28},
        {cpuFeatureAes, ecx, 25},   {cpuFeatureClmul, ecx, 1},  {cpuFeatureRdrand, ecx, 30},
        {cpuFeatureF16c, ecx, 29},
    };
    std::uint64_t mask = 0;
    for (const Source& s : sources)
    {
        if (bit(s.reg, s.index))
            mask |= s.feature;
    }
    // The AVX bit alone speaks for the processor; this second feature also needs the operating
    // system to save the wide registers. With bit 28 set and bit 27 clear, the mask holds
    // cpuFeatureAvx but not cpuFeatureAvxUsable.
    if (bit(ecx, 27) && bit(ecx, 28) && simdAvxUsable() != 0)
        mask |= cpuFeatureAvxUsable;

    // Base family only, bits 8 to 11 of EAX: 0x00000B11 gives 0xB. The extended leaf below is
    // asked for that family alone.
    const int family = (r[0] >> 8) & 0xF;
    if (family == 0xB)
    {
        int ext[4];
        runCpuid(ext, 0x20000001, 0);
        if (bit(ext[3], 1))
            mask |= cpuFeatureFamilyBExtension;
    }
    return mask;
}

// Leaf 4 lists one cache per subleaf until a null type; at most 32 are read
// so a faulty table cannot keep the walk going.
int largestCacheFromLeaf4()
{
    long long largest = 0;
    for (int subleaf = 0; subleaf < 32; ++subleaf)
    {
        int r[4];
        runCpuid(r, 4, subleaf);
        const int type = r[0] & 0x1F;
        if (type == 0)
            break;
        if (type == 2) // instruction cache
            continue;
        const unsigned ebx = static_cast<unsigned>(r[1]);
        // The fields hold each count minus one. EBX 0x01C0003F with ECX 63 gives 8 ways, 1
        // partition, 64-byte lines and 64 sets, so 32768 bytes.
        const long long ways = (ebx >> 22) + 1;
        const long long partitions = ((ebx >> 12) & 0x3FF) + 1;
        const long long lineSize = (ebx & 0xFFF) + 1;
        // Going through unsigned keeps a set top bit from turning negative, and widening before
        // the addition keeps 0xFFFFFFFF from wrapping to 0.
        const long long sets = static_cast<long long>(static_cast<unsigned>(r[2])) + 1;
        const long long size = ways * partitions * lineSize * sets;
        if (size > largest)
            largest = size;
    }
    return largest > INT_MAX ? INT_MAX : static_cast<int>(largest);
}

void probeLargestCache(int& status, int& size)
{
    // Stands for both early returns: a maximum leaf below 2 or another vendor also reports
    // warnNoCpuInfo with size 0.
    status = warnNoCpuInfo;
    size = 0;
    if (simdHasCpuid() == 0)
        return;
    const int maxLeaf = simdCpuidMaxLeaf();
    if (maxLeaf < 2 || simdIsGenuineIntel() == 0)
        return;
    const int found =
        maxLeaf < 4 ? simdLookupLeaf2CacheSize(simdLeaf2Descriptors) : largestCacheFromLeaf4();
    // Zero counts as an answer from the descriptor lookup, but from the leaf 4 walk it means that
    // no data or unified cache was listed.
    const bool usable = maxLeaf < 4 ? found >= 0 : found > 0;
    status = usable ? statusOk : warnCacheSizeUnknown;
    size = usable ? found : 0;
}

} // namespace

void runCpuid(int regs[4], int leaf, int subleaf)
{
    cpuidFunction.load(std::memory_order_acquire)(regs, leaf, subleaf);
}

std::uint64_t runXgetbv(unsigned index)
{
    return xgetbvFunction.load(std::memory_order_acquire)(index);
}

void setCpuidFunctions(CpuidFunction cpuid, XgetbvFunction xgetbv)
{
    cpuidFunction.store(cpuid != nullptr ? cpuid : &hardwareCpuid, std::memory_order_release);
    xgetbvFunction.store(xgetbv != nullptr ? xgetbv : &hardwareXgetbv, std::memory_order_release);
}

void resetCachedCpuValues()
{
    maskBuilt.store(false, std::memory_order_release);
    cachedMask.store(0, std::memory_order_relaxed);
    cacheStatus.store(cacheNotProbed, std::memory_order_release);
    cacheSize.store(0, std::memory_order_relaxed);
}

} // namespace orvale::cpu

using orvale::cpu::runCpuid;

void simdCpuid(int regs[4], int leaf, int subleaf)
{
    if (regs != nullptr)
        runCpuid(regs, leaf, subleaf);
}

// A null mask is allowed and merely fills the cache.
int simdBuildFeatureMask(std::uint64_t* mask)
{
    using namespace orvale::cpu;
    if (!maskBuilt.load(std::memory_order_acquire))
    {
        if (simdHasCpuid() == 0)
            return 0;
        cachedMask.store(buildMask(), std::memory_order_relaxed);
        maskBuilt.store(true, std::memory_order_release);
    }
    if (mask != nullptr)
        *mask = cachedMask.load(std::memory_order_relaxed);
    return 1;
}

SimdStatus simdGetCpuFeatures(std::uint64_t* word, int* regs)
{
    std::uint64_t mask = 0;
    if (simdBuildFeatureMask(&mask) == 0)
        return warnNoCpuInfo;
    if (word == nullptr)
        return statusNullPointer;
    // word carries the request in and the mask out, so the request must be read before it is
    // overwritten. For cpuInfoRequestAnyLeaf, regs likewise brings the leaf in regs[0] and the
    // subleaf in regs[2], then receives the result.
    const std::uint64_t request = *word;
    *word = mask;
    if (regs == nullptr)
        return statusOk;
    if (request == cpuInfoRequestAnyLeaf)
        runCpuid(regs, regs[0], regs[2]);
    else
        runCpuid(regs, 1, 0);
    return statusOk;
}

int simdHasCpuid(void)
{
    return 1;
}

int simdCpuidMaxLeaf(void)
{
    int r[4];
    runCpuid(r, 0, 0);
    return r[0];
}

int simdAvxUsable(void)
{
    int r[4];
    runCpuid(r, 1, 0);
    const unsigned osxsaveAndAvx = (1u << 27) | (1u << 28);
    // XGETBV faults unless the OS enabled it, which OSXSAVE reports.
    if ((static_cast<unsigned>(r[2]) & osxsaveAndAvx) != osxsaveAndAvx)
        return 0;
    const std::uint64_t savedState = orvale::cpu::runXgetbv(0);
    // Bits 1 and 2 must both be set: a state of 7 passes, while 3 has SSE only and gives 0.
    return (savedState & 6) == 6 ? 1 : 0; // SSE and AVX register state
}

int simdIsGenuineIntel(void)
{
    int r[4];
    runCpuid(r, 0, 0);
    // "Genu" "ineI" "ntel" in EBX, EDX, ECX, as little-endian words.
    return r[1] == 0x756e6547 && r[3] == 0x49656e69 && r[2] == 0x6c65746e ? 1 : 0;
}

SimdStatus simdGetLargestCacheSize(int* size)
{
    using namespace orvale::cpu;
    if (size == nullptr)
        return statusNullPointer;
    int status = cacheStatus.load(std::memory_order_acquire);
    if (status == cacheNotProbed)
    {
        int probedSize = 0;
        probeLargestCache(status, probedSize);
        cacheSize.store(probedSize, std::memory_order_relaxed);
        // Warnings are kept as well, so a failed probe is not retried until the cached values are
        // reset.
        cacheStatus.store(status, std::memory_order_release);
    }
    *size = cacheSize.load(std::memory_order_relaxed);
    return static_cast<SimdStatus>(status);
}
