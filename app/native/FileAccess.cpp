#include "FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileAccessCheck verdict(AudioFileVerdict kind, const juce::String& reason)
{
    return {kind, reason};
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

FileAccessCheck fromErrno(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return verdict(AudioFileVerdict::notFound, "The file does not exist.");
    case EACCES:
    case EPERM:
        return verdict(AudioFileVerdict::noPermission, "There is no permission to read the file.");
    default:
        return verdict(AudioFileVerdict::notFound,
                       "The file cannot be opened: " + juce::String(std::strerror(error)) + ".");
    }
}
} // namespace

FileAccessCheck checkFileAccess(const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    struct stat info
    {
    };
    if (::stat(path.toRawUTF8(), &info) != 0)
        return fromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return verdict(AudioFileVerdict::notRegularFile,
                       "This is " + kindOf(info.st_mode) + ", not an audio file.");

    // Non-blocking, so that a pipe put in the file's place since the look
    // above still cannot make the open wait.
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fromErrno(errno);
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return verdict(AudioFileVerdict::notRegularFile,
                       "This is " + kindOf(info.st_mode) + ", not an audio file.");
    return verdict(AudioFileVerdict::readable, {});
}
