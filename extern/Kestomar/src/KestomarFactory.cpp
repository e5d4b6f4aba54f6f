/*
 * Creates and destroys engines and results behind interface pointers; the caller owns each object
 * and returns it through the matching destroy function.
 */
#include "Kestomar/KestomarFactory.h"

#include "Kestomar.h"
#include "KestomarResult.h"

#include "VectorFft/ScopedFlushDenormals.h"

#include <new>

KestomarStatus createKestomar(KestomarIf** engine, float sampleRate, int channels)
{
    if (engine == nullptr)
        return KestomarStatusCode::invalidArgument;
    *engine = nullptr;
    // The engine's tables are built in the mode its processing runs in.
    const ScopedFlushDenormals floatMode;
    orvkestomar::Kestomar* made = nullptr;
    try
    {
        made = new orvkestomar::Kestomar();
        *engine = made;
        // Any failure status returned here still leaves the engine with the caller, who must
        // destroy it.
        return made->init(sampleRate, channels);
    }
    catch (const std::bad_alloc&)
    {
        // Still null if the allocation or constructor threw, which delete ignores; otherwise init
        // ran out of memory and the engine is freed here.
        delete made;
        *engine = nullptr;
        return KestomarStatusCode::outOfMemory;
    }
}

KestomarStatus destroyKestomar(KestomarIf** engine)
{
    if (engine == nullptr || *engine == nullptr)
        return KestomarStatusCode::invalidArgument;
    delete *engine;
    *engine = nullptr;
    return KestomarStatusCode::ok;
}

bool createKestomarResult(KestomarResultIf** result)
{
    if (result == nullptr)
        return false;
    *result = new orvkestomar::KestomarResult();
    return true;
}

bool destroyKestomarResult(KestomarResultIf** result)
{
    // As the pointer is nulled after deletion, a repeated call through it ends here with false.
    if (result == nullptr || *result == nullptr)
        return false;
    delete *result;
    *result = nullptr;
    return true;
}
