/*
 * Walks a JSON document recursively and appends its text to one string, starting at depth 0.
 * String values and object keys take their own quoting step, while numbers, booleans, null and
 * empty containers keep the library's form. In a string with stray bytes the valid runs are still
 * quoted by nlohmann's dump, and only the stray bytes become escapes made here.
 */
#include "JsonText.h"
#include "Utf8Text.h"

#include <cstdio>

namespace
{
std::string stringText(const std::string& bytes)
{
    if (isValidUtf8(bytes))
        return nlohmann::json(bytes).dump();
    std::string text = "\"";
    std::string run; // valid characters waiting to be written
    const auto flush = [&]
    {
        const std::string quoted = nlohmann::json(run).dump();
        // dump() puts quotes around the run, and they are cut off here: for ab it returns four
        // characters, of which the two from index 1 are kept.
        text.append(quoted, 1, quoted.size() - 2);
        run.clear();
    };
    for (std::size_t i = 0; i < bytes.size();)
    {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length > 0)
        {
            run.append(bytes, i, length);
            i += length;
            continue;
        }
        flush();
        char escape[8];
        std::snprintf(escape, sizeof(escape), "\\udc%02x", static_cast<unsigned char>(bytes[i]));
        text += escape;
        ++i;
    }
    flush();
    return text + "\"";
}

void write(std::string& out, const nlohmann::json& value, int indent, int depth)
{
    const bool pretty = indent >= 0;
    const auto newLine = [&](int level)
    {
        if (pretty)
            out.append("\n").append(static_cast<std::size_t>(indent * level), ' ');
    };

    if (value.is_string())
        out += stringText(value.get_ref<const std::string&>());
    else if (value.is_object() && !value.empty())
    {
        out += '{';
        bool first = true;
        for (const auto& item : value.items())
        {
            if (!first)
                out += ',';
            first = false;
            newLine(depth + 1);
            out += stringText(item.key());
            out += pretty ? ": " : ":";
            write(out, item.value(), indent, depth + 1);
        }
        // One level less than the members, which lines the brace up with the line that opened it.
        newLine(depth);
        out += '}';
    }
    else if (value.is_array() && !value.empty())
    {
        out += '[';
        bool first = true;
        for (const auto& element : value)
        {
            if (!first)
                out += ',';
            first = false;
            newLine(depth + 1);
            write(out, element, indent, depth + 1);
        }
        newLine(depth);
        out += ']';
    }
    else
        out += value.dump(); // numbers, booleans, null, empty containers
}
} // namespace

std::string dumpJsonText(const nlohmann::json& document, int indent)
{
    std::string out;
    write(out, document, indent, 0);
    return out;
}
