#pragma once

#include <cstdint>

/** The processor's largest cache as its descriptor bytes report it, for the
    copy routines that stream large copies past the cache.

    The probe asks the processor anew on every call (nothing is cached), so a
    test can put a processor of its own in place of the real one with
    setProcessorInfoSourceForTesting. Baseline code, callable from every build.
*/
namespace orvale::simd::fft
{
/** Fills regs with EAX, EBX, ECX, EDX of the processor-information leaf. */
using ProcessorInfoSource = void (*)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

/** Replaces the processor asked by cacheBytesForStreaming; null restores the
    real processor. For tests only. */
void setProcessorInfoSourceForTesting(ProcessorInfoSource source);

/** The size of the largest listed cache that leaf 2 reports on a GenuineIntel
    processor, divided by the cores sharing it (leaf 4) when perCore is set;
    0 when it cannot be determined. */
int64_t cacheBytesForStreaming(bool perCore);
} // namespace orvale::simd::fft
