#include "VectorFft/VectorOps.h"

#include "ProcessorLevels.h"

namespace
{
VectorOpTable table{};
int level = vectorLevelNone;
bool filled = false;

int realIndex(int i)
{
    return 2 * i;
}
int imagIndex(int i)
{
    return 2 * i + 1;
}
} // namespace

void initVectorDispatch(int maxLevel)
{
    if (filled && (level <= maxLevel || maxLevel == -1))
        return;

    const int cap = maxLevel >= 0 ? maxLevel : vectorLevelAvx;

    table.vecRealIndex = realIndex;
    table.vecImagIndex = imagIndex;
    filled = true;
    level = installGenericVectorOps(table);
    level = installProcessorLevel(table, cap, level);
}

const VectorOpTable& vectorOps() noexcept
{
    // A function-local static makes the first fill happen exactly once, before
    // the first use, whatever the order of static initialisation.
    static const bool ready = (initVectorDispatch(-1), true);
    (void)ready;
    return table;
}

int currentVectorLevel() noexcept
{
    return level;
}

// The table is also filled during static initialisation, so it is complete and
// read-only before any thread starts.
static const bool filledAtStartup = (vectorOps(), true);
