#pragma once

#include <cstddef>
#include <string>

/** The length of the well-formed UTF-8 sequence that starts at bytes[i], 1 to 4, or 0
    when none does (an overlong form, a surrogate, a value beyond U+10FFFF, a
    sequence cut short, a byte that never starts one). */
std::size_t utf8SequenceLength(const std::string& bytes, std::size_t i);

/** Whether the bytes are well-formed UTF-8 throughout. */
bool isValidUtf8(const std::string& bytes);

/** The bytes with each one that is not part of a well-formed sequence replaced. */
std::string replaceInvalidUtf8(const std::string& bytes, char replacement);
