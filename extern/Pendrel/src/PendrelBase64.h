#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** Strict Base64 (RFC 4648, standard alphabet) for the network model's parameter
    arrays.

    The model keeps its floats as Base64 text cut into strings; a damaged string
    must not turn into plausible-looking weights, so anything but the standard
    alphabet with correct '=' padding is refused with std::runtime_error.
*/

/** The bytes encoded by text; the length must be a multiple of 4. */
std::vector<std::uint8_t> decodeBase64(const std::string& text);

/** The little-endian single-precision floats encoded by text; the byte count must be a
    multiple of 4. */
std::vector<float> decodeBase64Floats(const std::string& text);

} // namespace orvale
