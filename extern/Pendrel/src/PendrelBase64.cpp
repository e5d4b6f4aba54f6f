/*
 * Decodes Base64 text into bytes, and bytes into floats, refusing malformed input by exception. A
 * lookup table built at compile time turns each character into its six-bit value, decodeBase64
 * gathers these values into bytes, and decodeBase64Floats joins each four bytes into one float.
 * All failures go through refuse, so callers see a single exception type.
 */
#include "PendrelBase64.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace orvale
{
namespace
{
constexpr int notBase64 = -1;

constexpr std::array<int, 256> makeDecodeTable()
{
    std::array<int, 256> table{};
    // A value-initialised table holds 0, which is the value of 'A', so every entry must first be
    // marked as refused.
    for (auto& entry : table)
        entry = notBase64;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> decodeTable = makeDecodeTable();

[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error("invalid base64 text: " + why);
}

} // namespace

std::vector<std::uint8_t> decodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        refuse("length is not a multiple of 4");

    std::size_t padding = 0;
    // A non-empty text has at least 4 characters after the length check, so the index size - 2 is
    // valid.
    if (!text.empty() && text[text.size() - 1] == '=')
        padding = (text[text.size() - 2] == '=') ? 2 : 1;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 - padding);
    const std::size_t dataChars = text.size() - padding;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < dataChars; ++i)
    {
        // Only trailing padding is left out of dataChars, so an '=' anywhere earlier finds
        // notBase64 here and is refused.
        const int value = decodeTable[static_cast<unsigned char>(text[i])];
        if (value == notBase64)
            refuse("unexpected character at offset " + std::to_string(i));
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            // For "TWE=", T and W (19, 22) give 1238 with 12 bits, and 1238 >> 4 is 77; E (4) then
            // yields 97 and leaves two zero bits.
            bytes.push_back(static_cast<std::uint8_t>((bits >> bitCount) & 0xffu));
        }
    }
    // The bits left over by the padding must be zero, or the text was not made by an encoder.
    if ((bits & ((1u << bitCount) - 1u)) != 0)
        refuse("non-zero bits before the padding");
    return bytes;
}

std::vector<float> decodeBase64Floats(const std::string& text)
{
    const auto bytes = decodeBase64(text);
    if (bytes.size() % 4 != 0)
        refuse("byte count " + std::to_string(bytes.size()) + " is not a whole number of floats");

    std::vector<float> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Assembled by shifts so that the host's byte order does not matter.
        const std::uint32_t word = static_cast<std::uint32_t>(bytes[4 * i]) |
                                   (static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8) |
                                   (static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16) |
                                   (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
        std::memcpy(&values[i], &word, sizeof(float));
    }
    return values;
}

} // namespace orvale
