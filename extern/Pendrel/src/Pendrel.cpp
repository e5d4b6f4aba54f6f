#include "Pendrel/Pendrel.h"

#include "PendrelImpl.h"
#include "PendrelModelJson.h"

#include "VectorFft/ScopedFlushDenormals.h"

#include <new>
#include <utility>

namespace orvale
{

const std::vector<int> defaultBeatsPerBar{3, 4};

namespace
{
/** Runs an instance method with the handle checks, turning exceptions into codes:
    an allocation failure is outOfMemory, whichever step it hits (the flush and the
    decoding need the most memory of all for a long file, and a caller must be able
    to say that this, not a fault, stopped the analysis); every other exception is
    unexpectedException. The work runs in the library's floating-point mode,
    without subnormals, and the caller's mode comes back however the call ends. */
template <typename Call>
PendrelStatus onInstance(PendrelHandle* handle, Call&& call) noexcept
{
    if (handle == nullptr || *handle == nullptr)
        return PendrelStatus::noInstance;
    const ScopedFlushDenormals floatMode;
    try
    {
        return call(**handle);
    }
    catch (const std::bad_alloc&)
    {
        return PendrelStatus::outOfMemory;
    }
    catch (...)
    {
        return PendrelStatus::unexpectedException;
    }
}

} // namespace

PendrelStatus createPendrelWithModel(PendrelHandle* handle, float sampleRate, int numChannels,
                                     int maxBlockSize, float minBpm, float maxBpm,
                                     std::vector<int> beatsPerBar, const std::string& modelJson)
{
    if (handle == nullptr)
        return PendrelStatus::invalidArgument;
    // Building the decoder's tables is arithmetic too: the same mode as the processing.
    const ScopedFlushDenormals floatMode;
    try
    {
        if (beatsPerBar.empty())
            beatsPerBar = defaultBeatsPerBar;
        const auto refusal = checkPendrelSettings(sampleRate, numChannels, maxBlockSize, minBpm,
                                                  maxBpm, beatsPerBar);
        if (refusal != PendrelStatus::ok)
            return refusal;

        destroyPendrel(handle);
        *handle = new PendrelImpl(sampleRate, numChannels, maxBlockSize, minBpm, maxBpm,
                                  beatsPerBar, modelJson);
    }
    catch (const std::bad_alloc&)
    {
        return PendrelStatus::outOfMemory;
    }
    catch (...)
    {
        return PendrelStatus::unexpectedException;
    }
    return *handle != nullptr ? PendrelStatus::ok : PendrelStatus::outOfMemory;
}

PendrelStatus createPendrel(PendrelHandle* handle, float sampleRate, int numChannels,
                            int maxBlockSize, float minBpm, float maxBpm,
                            std::vector<int> beatsPerBar)
{
    try
    {
        return createPendrelWithModel(handle, sampleRate, numChannels, maxBlockSize, minBpm, maxBpm,
                                      std::move(beatsPerBar), pendrelModelJson);
    }
    catch (...) // building the model text's string can fail for want of memory
    {
        return PendrelStatus::outOfMemory;
    }
}

PendrelStatus processPendrel(PendrelHandle* handle, const float* const* channels, int numSamples)
{
    return onInstance(handle,
                      [&](PendrelImpl& impl) { return impl.process(channels, numSamples); });
}

PendrelStatus flushPendrel(PendrelHandle* handle, bool isFinal)
{
    return onInstance(handle, [&](PendrelImpl& impl) { return impl.flush(isFinal); });
}

PendrelStatus analysePendrel(PendrelHandle* handle)
{
    return onInstance(handle, [](PendrelImpl& impl) { return impl.analyse(); });
}

PendrelStatus getPendrelBeats(PendrelHandle* handle, std::vector<PendrelBeat>* beats)
{
    return onInstance(handle, [&](PendrelImpl& impl) { return impl.getBeats(beats); });
}

PendrelStatus resetPendrel(PendrelHandle* handle)
{
    return onInstance(handle, [](PendrelImpl& impl) { return impl.reset(); });
}

void destroyPendrel(PendrelHandle* handle)
{
    if (handle == nullptr)
        return;
    delete *handle;
    *handle = nullptr;
}

} // namespace orvale
