#include "CpuidProvider.h"

#include <VectorFft/CpuFeatures.h>

namespace
{
constexpr int KiB = 1024;
constexpr int MiB = 1024 * KiB;
} // namespace

// Intel's published CPUID leaf-2 descriptors of caches of 128 KiB and more.
// Ordered from the largest size down, so the first match is the largest
// cache the processor lists; smaller caches never decide a streaming store.
// clang-format off
const SimdCacheDescriptor simdLeaf2Descriptors[56] = {
    {0xEC, 24 * MiB},
    {0xEB, 18 * MiB},
    {0x4D, 16 * MiB},
    {0xEA, 12 * MiB}, {0x4C, 12 * MiB},
    {0xE4, 8 * MiB}, {0xDE, 8 * MiB}, {0x4B, 8 * MiB}, {0x47, 8 * MiB},
    {0x4E, 6 * MiB}, {0x4A, 6 * MiB},
    {0xE3, 4 * MiB}, {0xDD, 4 * MiB}, {0xD8, 4 * MiB}, {0x49, 4 * MiB}, {0x29, 4 * MiB}, {0x46, 4 * MiB},
    {0x48, 3 * MiB},
    {0xE2, 2 * MiB}, {0xDC, 2 * MiB}, {0xD7, 2 * MiB}, {0xD2, 2 * MiB},
    {0x25, 2 * MiB}, {0x7D, 2 * MiB}, {0x85, 2 * MiB}, {0x45, 2 * MiB},
    {0xD6, 1 * MiB}, {0xD1, 1 * MiB}, {0x23, 1 * MiB}, {0x87, 1 * MiB},
    {0x7C, 1 * MiB}, {0x78, 1 * MiB}, {0x84, 1 * MiB}, {0x44, 1 * MiB},
    {0xD0, 512 * KiB}, {0x22, 512 * KiB}, {0x7B, 512 * KiB}, {0x80, 512 * KiB}, {0x86, 512 * KiB},
    {0x3E, 512 * KiB}, {0x7F, 512 * KiB}, {0x83, 512 * KiB}, {0x43, 512 * KiB},
    {0x3D, 384 * KiB},
    {0x21, 256 * KiB}, {0x7A, 256 * KiB}, {0x82, 256 * KiB}, {0x3C, 256 * KiB}, {0x3F, 256 * KiB}, {0x42, 256 * KiB},
    {0x3A, 192 * KiB},
    {0x79, 128 * KiB}, {0x39, 128 * KiB}, {0x3B, 128 * KiB}, {0x41, 128 * KiB},
    {0x00, 0},
};
// clang-format on

int simdLookupLeaf2CacheSize(const SimdCacheDescriptor* table)
{
    if (table == nullptr)
        return -1;
    int r[4];
    orvale::cpu::runCpuid(r, 2, 0);
    // The low byte of EAX says how often the leaf must be read; only the
    // single-read form is understood.
    if ((r[0] & 0xFF) != 1)
        return -1;

    unsigned char bytes[15];
    int count = 0;
    for (int reg = 0; reg < 4; ++reg)
    {
        const unsigned value = static_cast<unsigned>(r[reg]);
        if ((value >> 31) != 0) // register holds no descriptors
            continue;
        for (int b = reg == 0 ? 1 : 0; b < 4; ++b)
            bytes[count++] = static_cast<unsigned char>(value >> (8 * b));
    }
    if (count == 0)
        return -1;

    for (const SimdCacheDescriptor* entry = table; entry->descriptor != 0; ++entry)
    {
        for (int i = 0; i < count; ++i)
        {
            if (bytes[i] == entry->descriptor)
                return entry->sizeInBytes;
        }
    }
    return -1;
}
