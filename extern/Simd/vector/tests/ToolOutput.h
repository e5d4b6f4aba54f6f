#pragma once

#include <cstdio>
#include <string>

namespace simdtest
{

/** Runs a shell command (a binary tool over the built libraries) and hands
    each line of its output, newline included, to `line`. Returns false when
    the command could not be started. */
template <typename Line>
bool forEachOutputLine(const std::string& command, Line&& line)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        line(std::string(buffer));
    pclose(pipe);
    return true;
}

} // namespace simdtest
