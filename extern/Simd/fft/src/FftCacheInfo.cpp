/*
 * Queries CPUID through a replaceable function pointer and turns the descriptor bytes of leaf 2
 * into a byte count. The vendor check comes first, then the optional core count, then the
 * descriptors; a failed check gives 0. The pointer is the only shared state, atomic so that a swap
 * and a probe may overlap.
 */
#include "FftCacheInfo.h"

#include <atomic>
#include <cpuid.h>
#include <cstring>

namespace orvale::simd::fft
{
namespace
{
void askProcessor(uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // An unsupported leaf reads as all zeros, which matches no vendor and no descriptor.
    if (__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d) == 0)
        a = b = c = d = 0;
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
}

std::atomic<ProcessorInfoSource> source{askProcessor};

struct Descriptor
{
    uint8_t code;
    int32_t kibibytes;
};

// Leaf-2 cache descriptors, largest cache first: the first one present wins.
constexpr Descriptor descriptorSizes[] = {
    {0xEC, 24576}, {0xEB, 18432}, {0x4D, 16384}, {0xEA, 12288}, {0x4C, 12288}, {0xE4, 8192},
    {0xDE, 8192},  {0x4B, 8192},  {0x47, 8192},  {0x4E, 6144},  {0x4A, 6144},  {0xE3, 4096},
    {0xDD, 4096},  {0xD8, 4096},  {0x49, 4096},  {0x29, 4096},  {0x46, 4096},  {0x48, 3072},
    {0xE2, 2048},  {0xDC, 2048},  {0xD7, 2048},  {0xD2, 2048},  {0x25, 2048},  {0x7D, 2048},
    {0x85, 2048},  {0x45, 2048},  {0xD6, 1024},  {0xD1, 1024},  {0x23, 1024},  {0x87, 1024},
    {0x7C, 1024},  {0x78, 1024},  {0x84, 1024},  {0x44, 1024},  {0xD0, 512},   {0x22, 512},
    {0x7B, 512},   {0x80, 512},   {0x86, 512},   {0x3E, 512},   {0x7F, 512},   {0x83, 512},
    {0x43, 512},
};
static_assert(sizeof(descriptorSizes) / sizeof(descriptorSizes[0]) == 43, "43 descriptors");
} // namespace

void setProcessorInfoSourceForTesting(ProcessorInfoSource replacement)
{
    source.store(replacement != nullptr ? replacement : askProcessor);
}

int64_t cacheBytesForStreaming(bool perCore)
{
    const ProcessorInfoSource ask = source.load();
    uint32_t regs[4];
    ask(0, 0, regs);
    char vendor[13] = {};
    std::memcpy(vendor, &regs[1], 4);
    // The vendor text lies in EBX, EDX, ECX, in that order.
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    if (std::strcmp(vendor, "GenuineIntel") != 0)
        return 0;
    int64_t cores = 1;
    // EAX of leaf 0 is the highest leaf; it must be read before regs is reused.
    if (perCore && regs[0] >= 4)
    {
        uint32_t cache[4];
        ask(4, 0, cache);
        // The field holds one less than the count: 7 gives 8, and 0 gives 1, so the divisor is
        // never zero.
        cores = (cache[0] >> 26) + 1;
    }

    ask(2, 0, regs);
    if ((regs[0] & 0xFF) != 1)
        return 0;
    // Three bytes from EAX and four from each other register: 3 + 12 = 15.
    uint8_t bytes[15];
    int count = 0;
    for (int r = 0; r < 4; ++r)
    {
        if ((regs[r] & 0x80000000u) != 0 || regs[r] == 0)
            continue;
        // The lowest byte of EAX is the iteration count, not a descriptor.
        for (int b = r == 0 ? 1 : 0; b < 4; ++b)
            bytes[count++] = static_cast<uint8_t>(regs[r] >> (8 * b));
    }
    // Table order decides, not register order: 0x43 and 0x7D together give 2048 KiB, or 262144
    // bytes each for 8 cores.
    for (const Descriptor& d : descriptorSizes)
        for (int i = 0; i < count; ++i)
            if (bytes[i] == d.code)
                return int64_t(d.kibibytes) * 1024 / cores;
    return 0;
}
} // namespace orvale::simd::fft
