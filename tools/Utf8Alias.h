#pragma once

#include <string>

/** A UTF-8 name for a file whose path is not UTF-8, for as long as the alias lives.

    JUCE's strings take every path as UTF-8 and misread the bytes of any other
    encoding: a Latin-1 "caf\xe9.wav" comes out with the extension "av" and is
    refused. The alias is a symbolic link, in a folder of its own under $TMPDIR (or
    /tmp), whose name is the file's with each byte that is not UTF-8 replaced by
    '_'; it points at the file's absolute path, and is removed with its folder
    when the alias is destroyed.

    @code
    const Utf8Alias alias (path);        // path: bytes from the command line
    analyse (juce::File (alias.getPath()));
    @endcode
*/
class Utf8Alias
{
public:
    /** Makes the link; throws std::runtime_error saying why it could not. */
    explicit Utf8Alias(const std::string& absolutePath);
    ~Utf8Alias();

    Utf8Alias(const Utf8Alias&) = delete;
    Utf8Alias& operator=(const Utf8Alias&) = delete;

    /** The link's path, valid UTF-8. */
    const std::string& getPath() const noexcept { return link; }

private:
    std::string folder;
    std::string link;
};
