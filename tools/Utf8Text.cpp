/*
 * Steps through bytes one UTF-8 sequence at a time. Both whole-string functions move on by the
 * length that utf8SequenceLength returns; at a 0 the check stops, while the replacement moves on
 * by a single byte. An empty string therefore counts as valid and stays empty.
 */
#include "Utf8Text.h"

// The length of the well-formed UTF-8 sequence at bytes[i], or 0 when there is none
// (the ranges of the Unicode standard's table of well-formed byte sequences).
std::size_t utf8SequenceLength(const std::string& bytes, std::size_t i)
{
    // 0x100 lies above every range tested below, so a sequence cut off by the end fails like a
    // wrong byte.
    const auto at = [&](std::size_t k) -> unsigned
    { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0x100u; };
    const auto inRange = [&](std::size_t k, unsigned low, unsigned high)
    { return at(k) >= low && at(k) <= high; };

    const unsigned lead = at(i);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return inRange(i + 1, 0x80, 0xbf) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef)
    {
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // make a surrogate (0xed 0xa0 0x80 is U+D800).
        const unsigned low = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned high = lead == 0xed ? 0x9f : 0xbf;
        return inRange(i + 1, low, high) && inRange(i + 2, 0x80, 0xbf) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4)
    {
        // 0xf0 0x90 0x80 0x80 is U+10000, the first value that needs four bytes; 0xf4 0x8f 0xbf
        // 0xbf is U+10FFFF, the last.
        const unsigned low = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xf4 ? 0x8f : 0xbf;
        return inRange(i + 1, low, high) && inRange(i + 2, 0x80, 0xbf) && inRange(i + 3, 0x80, 0xbf)
                   ? 4
                   : 0;
    }
    return 0;
}

bool isValidUtf8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();)
    {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string replaceInvalidUtf8(const std::string& bytes, char replacement)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size();)
    {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0)
        {
            text += replacement;
            ++i;
        }
        else
        {
            text.append(bytes, i, length);
            i += length;
        }
    }
    return text;
}
