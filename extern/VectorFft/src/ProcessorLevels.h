#pragma once

#include "VectorFft/VectorOps.h"

#include <cstdint>

/** Processor levels: which SIMD build the vector-operation table runs on.

    initVectorDispatch() fills the table with the portable set and then calls
    installProcessorLevel(), which reads the processor, picks the highest level
    the processor and the cap allow and runs that level's installer over the
    table. The choice itself is a pure function of the processor facts, so it
    can be checked against made-up processors.

    Levels and what they install (every slot but 34 and 35):
      6  installAvxVectorOps   the AVX build's entries
      5  installSse4VectorOps  the SSE4.1 build's (chosen by the SSE4.2 bit)
      4  installSse3VectorOps  the SSE3 build's, SSE2 code throughout
      3  installSse2VectorOps  as level 4 (all of it SSE2 code) with its own
                               FFT factory pair
*/

/** What the level choice reads from the processor. */
struct ProcessorFacts
{
    std::uint64_t featureMask = 0; ///< simdGetCpuFeatures() bits
    std::uint32_t leaf1Ecx = 0;    ///< CPUID leaf 1 ECX
    std::uint32_t leaf1Edx = 0;    ///< CPUID leaf 1 EDX
    /** XGETBV(0); read only when ECX reports OSXSAVE and AVX, else 0. */
    std::uint64_t xcr0 = 0;
};

/** Reads the facts through CPUID and XGETBV (or the test seam's fakes). */
ProcessorFacts probeProcessorFacts();

/** The level for these facts under cap (0 to 6): 6, 5, 4, 3, or 0 when none applies. */
int selectProcessorLevel(const ProcessorFacts& facts, int cap);

/** Selects the processor level allowed by cap and runs its installer over the
    portable set already in the table. Returns the installed level, or
    currentLevel when no processor level applies. */
int installProcessorLevel(VectorOpTable& table, int cap, int currentLevel);

/** The level installers: each writes every slot but 34 and 35 and returns its level. */
int installAvxVectorOps(VectorOpTable& table);
int installSse4VectorOps(VectorOpTable& table);
int installSse3VectorOps(VectorOpTable& table);
int installSse2VectorOps(VectorOpTable& table);
