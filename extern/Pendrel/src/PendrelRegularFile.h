#pragma once

#include <cstdint>
#include <string>

namespace orvale
{

/** The whole content of a file that the tools read at once (a network model, a
    kept network output), refused before a byte is read when it is not a regular file
    or holds more than maxBytes.

    The file is opened without blocking and looked at through the open descriptor, so
    a FIFO never waits for a writer, a device such as /dev/zero is refused rather than
    read without end, and a file swapped after a check cannot slip past it. No more
    than the size seen at opening is read, however the file grows meanwhile.

    Throws std::runtime_error with a message that names the file and the reason
    ("model /tmp/m.json is not a regular file").

    @code
    const std::string json = readRegularFile ("big.json", 64 << 20, "model");
    @endcode
*/
std::string readRegularFile(const std::string& path, std::uint64_t maxBytes, const char* what);

} // namespace orvale
