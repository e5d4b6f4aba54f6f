/*
 * Makes a folder of its own and puts one symbolic link with a UTF-8 name into it. The destructor
 * removes the link before the folder, since rmdir takes only an empty one. The path works only
 * while the object lives.
 */
#include "Utf8Alias.h"

#include "Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <unistd.h>

Utf8Alias::Utf8Alias(const std::string& absolutePath)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' && isValidUtf8(tmp) ? tmp : "/tmp";
    std::string pattern = base + "/kestomar-analyse-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for a UTF-8 name of the file in " + base +
                                 ": " + std::strerror(errno));
    folder = buffer.data();

    const auto slash = absolutePath.rfind('/');
    std::string name = replaceInvalidUtf8(
        slash == std::string::npos ? absolutePath : absolutePath.substr(slash + 1), '_');
    if (name.empty() || name == "." || name == "..")
        name = "_";
    link = folder + "/" + name;
    if (::symlink(absolutePath.c_str(), link.c_str()) != 0)
    {
        // rmdir may change errno, so the reason is kept first. A constructor that throws gets no
        // destructor call, hence the clean-up here.
        const int error = errno;
        ::rmdir(folder.c_str());
        throw std::runtime_error("cannot make a UTF-8 name for the file in " + folder + ": " +
                                 std::strerror(error));
    }
}

Utf8Alias::~Utf8Alias()
{
    ::unlink(link.c_str());
    ::rmdir(folder.c_str());
}
