#pragma once

#include "Resample/CResampleBase.h"

/** Creation and destruction of classic resampler instances. All return
    VectorLibStatus codes: 0 success, 1000001 out of memory or initialisation
    failed, 5000003 invalid argument. Allocation failures of the aligned
    allocator arrive as std::bad_alloc, after the partly built instance has been
    released. */

/** Creates and initialises an instance: type 0 CResampleFloat, type 1
    CResampleInt; *out is null unless 0 is returned. */
int createResampleObject(CResampleBase** out, int type, int interpolatorLength, int maxBlockFrames,
                         int numChannels);

/** Checks L (1 to 120), the block size and the channel count (both >= 1),
    then createResampleObject; an invalid length leaves *out alone. */
int createResampleInstance(CResampleBase** out, int interpolatorLength, int maxBlockFrames,
                           int numChannels, int type);

/** Destroys *instance (null allowed) and nulls it; returns 0. */
int destroyResampleInstance(CResampleBase** instance);

/** Sets the output gain; a gain <= 0 (or not a number) returns 5000003 and
    changes nothing. */
int setResampleGain(CResampleBase* instance, float gain);
