#pragma once

#include "CTBuffer.h"

#include "Kestomar/KestomarResultIf.h"

namespace orvkestomar
{

/** The result object behind KestomarResultIf: its own copy of the cue entries
    (times and labels), so it does not depend on the engine that filled it. */
class KestomarResult final : public KestomarResultIf
{
public:
    int getNumEntries() const override { return count; }
    KestomarResultEntry getEntry(int i) const override;

    /** Holds n zeroed entries (none for n <= 0), dropping the previous ones. */
    void resize(int n);

    /** Copies getNumEntries() labels and times; true. */
    bool setEntries(const int* labels, const float* times);

private:
    int count = 0;
    CTBuffer<float> times;
    CTBuffer<int> labels;
};

} // namespace orvkestomar
