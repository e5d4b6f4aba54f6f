/*
 * Tests dumpJsonText and isValidUtf8 against nlohmann::json. For valid UTF-8 the expected text
 * comes from the library's own dump; for invalid bytes, which that dump refuses, it is written out
 * by hand. The last test walks the borders of valid UTF-8, so that no well-formed sequence is
 * escaped by mistake.
 */
#include "JsonText.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// nlohmann's own writer is the reference: wherever it accepts a document, the text
// must be the same to the byte, at every indent.
TEST(JsonText, writesWhatNlohmannWritesForUtf8Documents)
{
    // Covers what a writer can get wrong: empty and nested containers, an integer beyond 32 bits,
    // small and large exponents, control characters and a four-byte character.
    const nlohmann::json documents[] = {
        nlohmann::json::parse(R"({"file": "/tmp/café \"x\"\n.wav", "outcome": "completed",
            "sampleRate": 44100.0, "lengthInSamples": 123456789012, "numChannels": 2,
            "beats": [{"time": 0.5, "beatInBar": 1, "beatsInBar": 4}, {"time": 1.000001,
            "beatInBar": 2, "beatsInBar": 4}], "cues": [], "jumps": [], "nothing": null,
            "flags": [true, false, {}], "nested": [[1, [2, []]], {"a": {"b": -3.25e-7}}]})"),
        nlohmann::json::array(),
        nlohmann::json("\x01\x7f\xf0\x9f\x8e\xb5 \\ tab\t"),
        nlohmann::json(1.0e300),
    };
    // Indent -1 is nlohmann's compact form on one line, while 0 still breaks lines but adds no
    // spaces.
    for (const auto& document : documents)
        for (const int indent : {-1, 0, 1, 2, 16})
            EXPECT_EQ(dumpJsonText(document, indent), document.dump(indent))
                << document.dump() << " at indent " << indent;
}

TEST(JsonText, escapesEachByteThatIsNotUtf8)
{
    const struct
    {
        const char* what;
        // A \x escape takes in every hex digit that follows, so a new case with a letter from a to
        // f or a digit right after one needs a split literal.
        std::string bytes;
        std::string text;
    } cases[] = {
        // clang-format off
        {"a Latin-1 name", "caf\xe9.wav", R"("caf\udce9.wav")"},
        {"Latin-1 next to UTF-8", "\xe9t\xc3\xa9", "\"\\udce9t\xc3\xa9\""},
        {"a sequence cut short", "a\xe2\x82", R"("a\udce2\udc82")"},
        {"a lead byte at the end", "x\xc3", R"("x\udcc3")"},
        {"a lone continuation byte", "\x80", R"("\udc80")"},
        {"an overlong slash", "\xc0\xaf", R"("\udcc0\udcaf")"},
        {"an overlong three-byte form", "\xe0\x80\xaf", R"("\udce0\udc80\udcaf")"},
        {"an encoded surrogate", "\xed\xa0\x80", R"("\udced\udca0\udc80")"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
        {"bytes never in UTF-8", "\xfe\xff", R"("\udcfe\udcff")"},
        {"quotes and control characters kept escaped", "\"\x01\xff\\", R"("\"\u0001\udcff\\")"},
        // clang-format on
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(isValidUtf8(c.bytes)) << c.what;
        // The reference refuses these strings, which is why the tool needs its own text.
        EXPECT_THROW((void)nlohmann::json(c.bytes).dump(), nlohmann::json::type_error) << c.what;
        EXPECT_EQ(dumpJsonText(nlohmann::json(c.bytes), -1), c.text) << c.what;
        // The same string as a value inside an indented object, to show that the escaping also
        // holds below the top level.
        EXPECT_EQ(dumpJsonText(nlohmann::json{{"file", c.bytes}}, 2),
                  "{\n  \"file\": " + c.text + "\n}")
            << c.what;
    }
}

TEST(JsonText, takesEveryWellFormedSequence)
{
    // The first and last characters of the encoded lengths, and both sides of the surrogate gap:
    // ed 9f bf is U+D7FF and ee 80 80 is U+E000.
    const std::string edges[] = {
        "",
        "\x7f",
        "\xc2\x80",
        "\xdf\xbf",
        "\xe0\xa0\x80",
        "\xed\x9f\xbf",
        "\xee\x80\x80",
        "\xef\xbf\xbf",
        "\xf0\x90\x80\x80",
        "\xf4\x8f\xbf\xbf",
    };
    for (const auto& bytes : edges)
    {
        EXPECT_TRUE(isValidUtf8(bytes)) << nlohmann::json(bytes).dump();
        EXPECT_EQ(dumpJsonText(nlohmann::json(bytes), -1), nlohmann::json(bytes).dump());
    }
}

} // namespace
