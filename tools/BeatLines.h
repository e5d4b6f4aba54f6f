#pragma once

#include "Pendrel/PendrelBeat.h"

#include <string>
#include <vector>

/** Writes one beat per line (time in seconds to the millisecond, a tab, the
    beat's position in its bar, a tab, the beats in its bar) to the file at
    `path`, or to standard output when `path` is empty. Every write is
    checked: a full disk or a closed output throws std::runtime_error with the
    system's reason, so a tool never ends with success over output it did not
    write. */
void writeBeatLines(const std::vector<orvale::PendrelBeat>& beats, const std::string& path);
