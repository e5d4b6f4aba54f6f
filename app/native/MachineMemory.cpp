/*
 * Takes the smallest of several memory ceilings, read afresh on every call. A ceiling that is
 * absent or unreadable becomes the largest 64-bit value, so it drops out of the minimum.
 */
#include "MachineMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace
{
constexpr uint64_t noLimit = std::numeric_limits<uint64_t>::max();

// A limit file holds a number of bytes, or "max" for none.
uint64_t readLimit(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text.empty() ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return noLimit;
    // Digits alone can still exceed 64 bits: 99999999999999999999 makes stoull throw, and the
    // limit then counts as none.
    try
    {
        return std::stoull(text);
    }
    catch (const std::exception&)
    {
        return noLimit;
    }
}

// The memory limit of this process's control group (version 2, else 1).
uint64_t controlGroupLimit()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0)
        {
            // A line "0::/a/b" leads to /sys/fs/cgroup/a/b/memory.max; when that gives no limit,
            // the loop goes on and the version 1 file is tried last.
            const uint64_t limit = readLimit("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
            if (limit != noLimit)
                return limit;
        }
    return readLimit("/sys/fs/cgroup/memory/memory.limit_in_bytes");
}
} // namespace

uint64_t usableMemoryBytes()
{
    uint64_t usable = noLimit;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        usable = uint64_t(pages) * uint64_t(pageSize);
    usable = std::min(usable, controlGroupLimit());
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY)
        usable = std::min(usable, uint64_t(data.rlim_cur));
    // A limit of 0 would pass through the minimum as 0; it becomes 1 here.
    return std::max<uint64_t>(usable, 1);
}
