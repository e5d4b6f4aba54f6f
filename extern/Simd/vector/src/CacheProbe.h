#pragma once

/** The cache sizes that decide when a zero fill switches to non-temporal
    stores, behind a seam the tests can replace.

    Not part of the public interface.
*/
namespace orvale::simd
{

/** A probe stores a size in bytes and returns true, or returns false when the size is unknown. */
using CacheSizeProbe = bool (*)(int* size);

/** The largest cache of 512 KiB or more among the processor's CPUID leaf-2
    descriptors, read afresh on every call; unknown unless the processor is a
    GenuineIntel one that reports leaf 2 in a single read. */
bool leaf2CacheSize(int* size);

/** The largest data or unified cache as probed once by simdGetLargestCacheSize. */
bool largestCacheSize(int* size);

/** Tests only: replaces the two probes; a null probe restores the real one. */
void setCacheSizeProbesForTests(CacheSizeProbe leaf2, CacheSizeProbe largest);

} // namespace orvale::simd
