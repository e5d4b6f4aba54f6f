#pragma once

#include "Kestomar/KestomarResultEntry.h"

/** The cue points of one analysis, as the caller reads them.

    The caller makes the object with createKestomarResult(), has an engine fill
    it with KestomarIf::getResult() and reads it entry by entry. The object keeps
    its own copy: it stays valid after the engine is analysed again or destroyed.

    @code
    KestomarResultIf* result = nullptr;
    createKestomarResult (&result);
    if (engine->getResult (result) == KestomarStatusCode::ok)
        for (int i = 0; i < result->getNumEntries(); ++i)
            useCue (result->getEntry (i));
    destroyKestomarResult (&result);
    @endcode
*/
class KestomarResultIf
{
public:
    /** The number of entries, in order of increasing section start. */
    virtual int getNumEntries() const = 0;

    /** Entry i; an index outside 0 .. getNumEntries() - 1 gives the empty entry
        {0.0f, 0} (label 0 is never a real label). */
    virtual KestomarResultEntry getEntry(int i) const = 0;

    virtual ~KestomarResultIf() = default;
};
