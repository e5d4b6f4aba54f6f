// Hands arbitrary bytes to KestomarIf::readFeatures. Besides the sanitizers'
// findings it checks the reader's promises: a refused block adds no frame and
// leaves the features incomplete; an accepted one adds exactly the frames its
// header announces, and writing them out again gives back the same bytes.

#include "Kestomar.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using orvkestomar::Kestomar;

namespace
{
/** An engine is reused across inputs and replaced once it has gathered this
    many frames, so memory and the cost of writing them back stay bounded. */
constexpr int maxHeldFrames = 2000;

std::unique_ptr<Kestomar> makeEngine()
{
    std::unique_ptr<Kestomar> engine(new Kestomar());
    if (engine->init(11025.0f, 1) != 0)
        std::abort();
    return engine;
}

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<Kestomar> engine = makeEngine();
    if (engine->getFrameFeatures().getCount() > maxHeldFrames)
        engine = makeEngine();

    const uint32_t numBytes = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    const int before = engine->getFrameFeatures().getCount();
    const int status = engine->readFeatures(data, numBytes);
    const int after = engine->getFrameFeatures().getCount();

    if (status != 0)
    {
        check(status == 6);
        check(after == before);
        check(!engine->areFeaturesComplete());
        check(engine->getFeatureDataSize() == 0);
        return 0;
    }

    check(engine->areFeaturesComplete());
    const uint64_t recordBytes = 4u * static_cast<uint64_t>(engine->getNumFeatures() + 1);
    check(12 + static_cast<uint64_t>(after - before) * recordBytes == size);

    // The new frames, written out again, are the input's records bit for bit.
    std::vector<uint8_t> written(static_cast<size_t>(engine->getFeatureDataSize()));
    engine->writeFeatures(written.data());
    const size_t records = size - 12;
    check(std::memcmp(written.data() + written.size() - records, data + 12, records) == 0);
    return 0;
}
