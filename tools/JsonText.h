#pragma once

#include <nlohmann/json.hpp>

#include <string>

/** JSON text of a document whose strings may hold bytes that are not UTF-8, such as
    file names from a Latin-1 archive: nlohmann's own dump refuses those with an
    exception.

    The text is what nlohmann's dump(indent) writes, except for a string that is not
    valid UTF-8: its valid characters are written as usual, and each byte that is not
    part of one (0x80 to 0xFF) is written as the escape \udc80 to \udcff of the
    lone surrogate U+DC00 + byte. This is the "surrogateescape" convention of
    PEP 383: Python's os.fsencode(json.load(f)["file"]) gives the original bytes
    back, and no valid name can be mistaken for one so written, since UTF-8 never
    encodes a surrogate.

    @code
    std::cout << dumpJsonText (document, 2);   // 2 spaces per level; -1 for one line
    @endcode
*/
std::string dumpJsonText(const nlohmann::json& document, int indent);
