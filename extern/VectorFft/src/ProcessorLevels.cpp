#include "ProcessorLevels.h"

int installProcessorLevel(VectorOpTable& table, int cap, int currentLevel)
{
    // The SIMD builds are not installed yet: every processor keeps the
    // portable set. Level selection by CPUID feature bits lands here.
    (void)table;
    (void)cap;
    return currentLevel;
}
