#pragma once

#include "Kestomar.h"

#include <utility>
#include <vector>

/** An engine whose analysis results a test can set, standing in for a
    completed section analysis. */
class TestEngine : public orvkestomar::Kestomar
{
public:
    /** Marks the engine analysed with the given (time, label) entries. */
    void pretendAnalysed(const std::vector<std::pair<float, int>>& entries, int phase = 0)
    {
        const int n = static_cast<int>(entries.size());
        entryTimes.allocate(1, n);
        entryLabels.allocate(1, n);
        for (int i = 0; i < n; ++i)
        {
            entryTimes.getRow(0)[i] = entries[static_cast<size_t>(i)].first;
            entryLabels.getRow(0)[i] = entries[static_cast<size_t>(i)].second;
        }
        entryCount = n;
        beatPhase = phase;
        analysed = true;
    }
};
