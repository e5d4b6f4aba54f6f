#include "Kestomar.h"

namespace orvkestomar
{

// Stored feature data is not supported yet: the engine offers none and takes
// none, and its state stays as it is.

void Kestomar::writeFeatures(void* out)
{
    (void)out;
}

uint64_t Kestomar::getFeatureDataSize()
{
    return 0;
}

KestomarStatus Kestomar::readFeatures(const void* in, uint32_t numBytes)
{
    (void)in;
    (void)numBytes;
    return KestomarStatusCode::invalidFeatureData;
}

} // namespace orvkestomar
