/*
 * Reads a file into a string through one descriptor: open, inspect, check type and size, then read
 * up to the size found. Each failure throws through one helper, and the descriptor's owner closes
 * it on the way out.
 */
#include "PendrelRegularFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvale
{

namespace
{
[[noreturn]] void fail(const char* what, const std::string& path, const std::string& why)
{
    throw std::runtime_error(std::string(what) + " " + path + " " + why);
}

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd;
    // The error text is built before the throw, so this close cannot disturb the errno it reports.
    // A failed open leaves -1, which is skipped.
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

std::string readRegularFile(const std::string& path, std::uint64_t maxBytes, const char* what)
{
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        fail(what, path, std::string("cannot be opened: ") + std::strerror(errno));
    struct stat info = {};
    if (::fstat(file.fd, &info) != 0)
        fail(what, path, std::string("cannot be looked at: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        fail(what, path, "is not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes)
        fail(what, path,
             "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                 " such a file may have");

    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    // A read may return fewer bytes than asked, so the loop continues from done; an empty file
    // never enters it.
    while (done < bytes.size())
    {
        const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before any data arrived, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(what, path, std::string("cannot be read: ") + std::strerror(errno));
        if (got == 0)
            break; // it shrank meanwhile
        done += static_cast<std::size_t>(got);
    }
    // Drops the unfilled zero bytes left when the file ended early.
    bytes.resize(done);
    return bytes;
}

} // namespace orvale
