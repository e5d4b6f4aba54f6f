#include "CacheProbe.h"

#include <VectorFft/CpuFeatures.h>

namespace orvale::simd
{
namespace
{

bool realLeaf2CacheSize(int* size)
{
    if (simdIsGenuineIntel() == 0)
        return false;
    // The shared descriptor table runs from the largest cache down and goes
    // on below 512 KiB; a first match that small means no listed cache of
    // 512 KiB or more, which the zero fill treats as unknown.
    const int bytes = simdLookupLeaf2CacheSize(simdLeaf2Descriptors);
    if (bytes < 512 * 1024)
        return false;
    *size = bytes;
    return true;
}

bool realLargestCacheSize(int* size)
{
    int bytes = 0;
    if (simdGetLargestCacheSize(&bytes) != statusOk || bytes <= 0)
        return false;
    *size = bytes;
    return true;
}

CacheSizeProbe leaf2Probe = &realLeaf2CacheSize;
CacheSizeProbe largestProbe = &realLargestCacheSize;

} // namespace

bool leaf2CacheSize(int* size)
{
    return leaf2Probe(size);
}

bool largestCacheSize(int* size)
{
    return largestProbe(size);
}

void setCacheSizeProbesForTests(CacheSizeProbe leaf2, CacheSizeProbe largest)
{
    leaf2Probe = leaf2 != nullptr ? leaf2 : &realLeaf2CacheSize;
    largestProbe = largest != nullptr ? largest : &realLargestCacheSize;
}

} // namespace orvale::simd
