#pragma once

#include "VectorFft/VectorOps.h"

/** Selects the processor level allowed by cap and runs its installer over the
    portable set already in the table. Returns the installed level, or
    currentLevel when no processor level applies. */
int installProcessorLevel(VectorOpTable& table, int cap, int currentLevel);
