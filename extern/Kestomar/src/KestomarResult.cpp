/*
 * Keeps cue times and labels in two parallel one-row buffers of shared length count, which resize
 * must set before setEntries copies that many values in.
 */
#include "KestomarResult.h"

#include <cstring>

namespace orvkestomar
{

KestomarResultEntry KestomarResult::getEntry(int i) const
{
    if (i < 0 || i >= count)
        return {0.0f, 0};
    return {times.getRow(0)[i], labels.getRow(0)[i]};
}

void KestomarResult::resize(int n)
{
    times.release();
    labels.release();
    // Stays 0 until both allocations are done, so getEntry cannot index a released row.
    count = 0;
    if (n <= 0)
        return;
    times.allocate(1, n);
    labels.allocate(1, n);
    count = n;
}

bool KestomarResult::setEntries(const int* newLabels, const float* newTimes)
{
    if (count > 0)
    {
        std::memcpy(labels.getRow(0), newLabels, sizeof(int) * static_cast<size_t>(count));
        std::memcpy(times.getRow(0), newTimes, sizeof(float) * static_cast<size_t>(count));
    }
    return true;
}

} // namespace orvkestomar
