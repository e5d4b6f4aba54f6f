#include "ByteOrder.h"
#include "Kestomar.h"

namespace orvkestomar
{

namespace
{
/** The word whose bytes in little-endian memory order are "orv" and a zero, so
    a stored block starts with 00 'v' 'r' 'o'. */
constexpr uint32_t featureDataMagic = 0x0076726Fu;
constexpr uint32_t featureDataVersion = 10202u;
constexpr uint64_t headerBytes = 12;
constexpr uint64_t wordBytes = 4;

/** Bytes of a block of numFrames records of numFeatures values and a time. 64
    bits, so that no frame count a header can hold makes it wrap. */
uint64_t featureDataBytes(uint64_t numFrames, uint64_t numFeatures)
{
    return headerBytes + numFrames * (numFeatures + 1) * wordBytes;
}
} // namespace

uint64_t Kestomar::getFeatureDataSize()
{
    if (!featuresComplete)
        return 0;
    return featureDataBytes(static_cast<uint64_t>(frames.getCount()),
                            static_cast<uint64_t>(numFeatures));
}

void Kestomar::writeFeatures(void* out)
{
    if (!featuresComplete || out == nullptr)
        return;

    magicWord = static_cast<int32_t>(featureDataMagic);
    formatVersion = static_cast<int32_t>(featureDataVersion);
    headerFrameCount = frames.getCount();

    auto* p = static_cast<uint8_t*>(out);
    storeBigEndian32(p, static_cast<uint32_t>(magicWord));
    storeBigEndian32(p + 4, static_cast<uint32_t>(formatVersion));
    storeBigEndian32(p + 8, static_cast<uint32_t>(headerFrameCount));
    p += headerBytes;

    for (int i = 0; i < headerFrameCount; ++i)
    {
        const float* row = frames.getRow(i);
        for (int k = 0; k < numFeatures; ++k, p += wordBytes)
            storeBigEndian32(p, floatBits(row[k]));
        storeBigEndian32(p, floatBits(frames.getTime(i)));
        p += wordBytes;
    }
}

KestomarStatus Kestomar::readFeatures(const void* in, uint32_t numBytes)
{
    // Without a successful initialisation there is no frame matrix to append
    // to and no feature count to check the size against.
    if (!initialised)
        return KestomarStatusCode::notInitialised;
    if (in == nullptr)
        return KestomarStatusCode::invalidArgument;

    // Every check is made before the first frame is stored, so a refused block
    // leaves the frames as they were.
    const auto* p = static_cast<const uint8_t*>(in);
    if (numBytes < headerBytes)
    {
        featuresComplete = false;
        return KestomarStatusCode::invalidFeatureData;
    }
    magicWord = static_cast<int32_t>(loadBigEndian32(p));
    formatVersion = static_cast<int32_t>(loadBigEndian32(p + 4));
    headerFrameCount = static_cast<int32_t>(loadBigEndian32(p + 8));
    p += headerBytes;

    // Any version is taken: the record layout has not changed since the
    // version word was introduced.
    if (static_cast<uint32_t>(magicWord) != featureDataMagic || headerFrameCount < 0 ||
        numBytes != featureDataBytes(static_cast<uint64_t>(headerFrameCount),
                                     static_cast<uint64_t>(numFeatures)))
    {
        featuresComplete = false;
        return KestomarStatusCode::invalidFeatureData;
    }

    // The frames are appended to those already held; their times come from the
    // block, the frame index of the audio input is left alone.
    const int n = headerFrameCount;
    float* row = featureRow.getRow(0);
    featuresComplete = false;
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < numFeatures; ++k, p += wordBytes)
            row[k] = floatFromBits(loadBigEndian32(p));
        const float time = floatFromBits(loadBigEndian32(p));
        p += wordBytes;
        frames.appendRow(row, time);
    }
    std::memset(row, 0, sizeof(float) * static_cast<size_t>(numFeatures));
    featuresComplete = true;
    return KestomarStatusCode::ok;
}

} // namespace orvkestomar
