#pragma once

#include "Kestomar/KestomarIf.h"
#include "Kestomar/KestomarResultIf.h"
#include "Kestomar/KestomarStatus.h"

/** Makes an engine for audio at sampleRate (1 Hz up to 11025 x 32768 Hz) with
    the given number of channels and stores it in *engine. 0 on success; 1 when
    memory ran out (nothing stored); 2 or 3 when initialisation failed: an engine
    that is not initialised is then stored all the same and the caller destroys
    it. 2 without storing anything when engine is null. */
KestomarStatus createKestomar(KestomarIf** engine, float sampleRate, int channels);

/** Destroys *engine and nulls it; 2 when engine or *engine is null. */
KestomarStatus destroyKestomar(KestomarIf** engine);

/** Makes an empty result object in *result; throws std::bad_alloc when memory
    runs out, so it returns true whenever it returns (false only for a null
    result pointer). */
bool createKestomarResult(KestomarResultIf** result);

/** Destroys *result and nulls it; false when result or *result is null. */
bool destroyKestomarResult(KestomarResultIf** result);
