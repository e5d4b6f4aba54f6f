#include "FileAccess.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
OpenedFile verdict(AudioFileVerdict kind, const juce::String& reason)
{
    OpenedFile opened;
    opened.verdict = kind;
    opened.reason = reason;
    return opened;
}

juce::String kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

OpenedFile fromErrno(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return verdict(AudioFileVerdict::notFound, "The file does not exist.");
    case EACCES:
    case EPERM:
        return verdict(AudioFileVerdict::noPermission, "There is no permission to read the file.");
    case ELOOP:
        // Something is there, a link, but it leads to no file at all.
        return verdict(AudioFileVerdict::notRegularFile,
                       "The path runs into a loop of symbolic links, so it leads to no file.");
    case ENAMETOOLONG:
        return verdict(AudioFileVerdict::notFound,
                       "A name in the path is longer than the file system allows, so no such "
                       "file can exist.");
    default:
        return verdict(AudioFileVerdict::notFound,
                       "The file cannot be opened: " + juce::String(std::strerror(error)) + ".");
    }
}

/* A descriptor closed with its owner; AT_FDCWD, the working folder, is not ours. */
class Descriptor
{
public:
    explicit Descriptor(int fd = AT_FDCWD) : value(fd) {}
    ~Descriptor() { reset(AT_FDCWD); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return value; }
    int release() noexcept { return std::exchange(value, AT_FDCWD); }
    void reset(int fd) noexcept
    {
        if (value >= 0)
            ::close(value);
        value = fd;
    }

private:
    int value;
};

/* Opens the folder that holds the path's last name, leaving that name in
   `leaf`; a path that fits one system call needs no folder (AT_FDCWD). A
   longer one is walked a part at a time, each part shorter than PATH_MAX and
   ending at a slash. False, with errno set, when a folder cannot be opened. */
bool openHoldingFolder(const std::string& path, Descriptor& folder, std::string& leaf)
{
    if (path.size() < PATH_MAX)
    {
        leaf = path;
        return true;
    }
    const auto lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos)
    {
        errno = ENAMETOOLONG;
        return false;
    }
    leaf = path.substr(lastSlash + 1);
    const std::string folderPath = path.substr(0, lastSlash + 1);
    std::size_t at = 0;
    while (at < folderPath.size())
    {
        std::size_t end = folderPath.size();
        if (end - at >= PATH_MAX)
        {
            end = folderPath.rfind('/', at + PATH_MAX - 2);
            if (end == std::string::npos || end < at)
            {
                errno = ENAMETOOLONG; // one name longer than any path may be
                return false;
            }
            end += 1;
        }
        const std::string part = folderPath.substr(at, end - at);
        const int next = ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return false;
        folder.reset(next);
        at = end;
    }
    return true;
}

/* The open file as a stream: reads at its own position, and its length is
   always that of the file it holds open, never of whatever the path names now. */
class OpenFileInputStream final : public juce::InputStream
{
public:
    explicit OpenFileInputStream(int fd) : descriptor(fd) {}
    ~OpenFileInputStream() override { ::close(descriptor); }

    juce::int64 getTotalLength() override
    {
        struct stat info
        {
        };
        return ::fstat(descriptor, &info) == 0 ? juce::int64(info.st_size) : -1;
    }

    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        position = juce::jmax(juce::int64(0), newPosition);
        return true;
    }

    int read(void* destination, int maxBytesToRead) override
    {
        auto* out = static_cast<char*>(destination);
        int done = 0;
        while (done < maxBytesToRead)
        {
            const ssize_t got =
                ::pread(descriptor, out + done, std::size_t(maxBytesToRead - done), position);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += int(got);
            position += got;
        }
        return done;
    }

private:
    int descriptor;
    juce::int64 position = 0;
};
} // namespace

OpenedFile openRegularFile(const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    Descriptor folder;
    std::string leaf;
    if (!openHoldingFolder(path, folder, leaf))
        return fromErrno(errno);

    struct stat info
    {
    };
    if (::fstatat(folder.get(), leaf.c_str(), &info, 0) != 0)
        return fromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return verdict(AudioFileVerdict::notRegularFile,
                       "This is " + kindOf(info.st_mode) + ", not an audio file.");

    // Non-blocking, so that a pipe put in the file's place since the look
    // above still cannot make the open wait.
    Descriptor opened(::openat(folder.get(), leaf.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (opened.get() < 0)
        return fromErrno(errno);
    if (::fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return verdict(AudioFileVerdict::notRegularFile,
                       "This is " + kindOf(info.st_mode) + ", not an audio file.");

    OpenedFile result = verdict(AudioFileVerdict::readable, {});
    result.stream = std::make_unique<OpenFileInputStream>(opened.release());
    return result;
}
