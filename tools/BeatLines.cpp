/*
 * Prints beats as tab-separated text and turns the first failed output call into an exception. The
 * result of each call passes through one small helper that remembers the error. The throw comes
 * last, after a file that was opened has been closed.
 */
#include "BeatLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

void writeBeatLines(const std::vector<orvale::PendrelBeat>& beats, const std::string& path)
{
    const bool toStandardOutput = path.empty();
    const std::string name = toStandardOutput ? "standard output" : path;
    int error = 0;
    const auto note = [&error](bool succeeded)
    {
        // The first error wins, so a later failing fclose cannot hide the cause.
        if (!succeeded && error == 0)
            error = errno != 0 ? errno : EIO;
    };

    // Cleared so that a value left by earlier code is not reported.
    errno = 0;
    FILE* out = toStandardOutput ? stdout : std::fopen(path.c_str(), "w");
    note(out != nullptr);
    if (out != nullptr)
    {
        for (const auto& beat : beats)
            note(std::fprintf(out, "%.3f\t%d\t%d\n", static_cast<double>(beat.time),
                              static_cast<int>(beat.beatInBar),
                              static_cast<int>(beat.beatsInBar)) >= 0);
        // Buffered output fails only when it is flushed: on a full disk, or
        // when there is nothing to write to.
        note(std::fflush(out) == 0);
        note(std::ferror(out) == 0);
        if (!toStandardOutput)
            note(std::fclose(out) == 0);
    }
    if (error != 0)
        throw std::runtime_error("cannot write " + name + ": " + std::strerror(error));
}
