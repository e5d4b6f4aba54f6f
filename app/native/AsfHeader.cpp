#include "AsfHeader.h"

#include <cstdint>
#include <cstring>

namespace
{
// The GUIDs as they are stored in the file (the first three fields little-endian).
constexpr uint8_t headerObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t filePropertiesObject[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// Header object: GUID, size (8), object count (4), two reserved bytes.
constexpr int headerObjectSize = 30;
// Every object starts with its GUID and its size (8 bytes, the 24 included).
constexpr int objectHeaderSize = 24;
// File Properties: after the object header the file ID (16), then the file
// size (8), creation date (8), packet count (8), play and send duration (8
// each), preroll (8) and the flags (4).
constexpr int fileSizeOffset = objectHeaderSize + 16;
constexpr int flagsOffset = objectHeaderSize + 64;
constexpr uint32_t broadcastFlag = 1;

uint64_t le64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool readAt(juce::InputStream& input, juce::int64 position, uint8_t* out, int count)
{
    return input.setPosition(position) && input.read(out, count) == count;
}
} // namespace

std::optional<juce::int64> readAnnouncedAsfFileSize(juce::InputStream& input, juce::int64 start)
{
    uint8_t head[headerObjectSize];
    if (!readAt(input, start, head, headerObjectSize) || std::memcmp(head, headerObject, 16) != 0)
        return std::nullopt;
    const uint64_t headerSize = le64(head + 16);
    const juce::int64 total = input.getTotalLength();
    if (headerSize < headerObjectSize || total < start || headerSize > uint64_t(total - start))
        return std::nullopt;

    // The File Properties object is one of the header's children; a child
    // that reaches past the header ends the search.
    for (uint64_t at = headerObjectSize; at + objectHeaderSize <= headerSize;)
    {
        uint8_t object[flagsOffset + 4];
        if (!readAt(input, start + juce::int64(at), object, objectHeaderSize))
            return std::nullopt;
        const uint64_t size = le64(object + 16);
        if (size < objectHeaderSize || size > headerSize - at)
            return std::nullopt;
        if (std::memcmp(object, filePropertiesObject, 16) == 0)
        {
            if (size < uint64_t(sizeof object) ||
                !readAt(input, start + juce::int64(at), object, int(sizeof object)))
                return std::nullopt;
            const uint32_t flags =
                uint32_t(object[flagsOffset]) | uint32_t(object[flagsOffset + 1]) << 8 |
                uint32_t(object[flagsOffset + 2]) << 16 | uint32_t(object[flagsOffset + 3]) << 24;
            const uint64_t fileSize = le64(object + fileSizeOffset);
            if ((flags & broadcastFlag) != 0 || fileSize == 0 || fileSize > (uint64_t(1) << 62))
                return std::nullopt;
            return juce::int64(fileSize);
        }
        at += size;
    }
    return std::nullopt;
}
