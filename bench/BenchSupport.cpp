/*
 * Measures memory and time for the benchmark programs and runs their mains. While tracking is
 * installed, the vector library's allocations pass through the tracked hooks, which update one
 * shared table of block sizes and its totals before or after calling the saved allocator. Install
 * and uninstall must alternate, since a second install would save the tracked hooks as the
 * originals and they would call themselves. The reporter collects times during the run, and they
 * are looked up once it has ended.
 */
#include "BenchSupport.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include <unordered_map>

namespace orvbench
{
namespace
{
MemoryHooks original{};
// A release brings only the address, so the size has to be remembered here.
std::unordered_map<void*, std::size_t> sizes;
std::size_t current = 0;
std::size_t peak = 0;

void added(void* block, std::size_t bytes)
{
    sizes[block] = bytes;
    current += bytes;
    if (current > peak)
        peak = current;
}

void removed(void* block)
{
    // Addresses that were never recorded are skipped; subtracting for them would wrap the unsigned
    // total.
    const auto found = sizes.find(block);
    if (found == sizes.end())
        return;
    current -= found->second;
    sizes.erase(found);
}

void* trackedAllocate(std::size_t bytes, int alignment)
{
    void* block = original.allocate(bytes, alignment);
    if (block != nullptr)
        added(block, bytes);
    return block;
}

void* trackedReallocate(void* block, std::size_t bytes, int alignment)
{
    void* moved = original.reallocate(block, bytes, alignment);
    if (moved != nullptr)
    {
        // The old entry goes first. If the block was resized in place, the reverse order would
        // erase the new entry; and growing from 100 to 150 bytes would count 250 towards the peak.
        removed(block);
        added(moved, bytes);
    }
    return moved;
}

void trackedRelease(void* block)
{
    removed(block);
    original.free(block);
}
} // namespace

void AllocationTracker::install()
{
    sizes.clear();
    current = 0;
    peak = 0;
    original = memoryHooks;
    memoryHooks = {trackedAllocate, trackedReallocate, trackedRelease};
}

void AllocationTracker::uninstall()
{
    memoryHooks = original;
}

std::size_t AllocationTracker::peakBytes()
{
    return peak;
}

double AllocationTracker::peakMiB()
{
    return static_cast<double>(peak) / (1024.0 * 1024.0);
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TimeKeepingReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
    {
        // With repetitions the median is reported after the single runs and overwrites their
        // entry; the other aggregates are skipped.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
            continue;
        times[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
    }
}

const std::map<std::string, double>& TimeKeepingReporter::timesOf(const std::string& function) const
{
    // Gives the returned reference something lasting to refer to when the function is unknown.
    static const std::map<std::string, double> none;
    const auto found = times.find(function);
    return found == times.end() ? none : found->second;
}

const double* TimeKeepingReporter::find(const std::string& function, const std::string& args) const
{
    const auto& ofFunction = timesOf(function);
    const auto found = ofFunction.find(args);
    return found == ofFunction.end() ? nullptr : &found->second;
}

int runThenPrintTable(int argc, char** argv, void (*printTable)(const TimeKeepingReporter&))
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter);
    benchmark::Shutdown();
    return 0;
}
} // namespace orvbench

namespace orvbench
{
void applyLevelCap(int& argc, char** argv)
{
    const std::string option = "--max-level=";
    // Kept arguments move down in place behind the program name, so the benchmark library, which
    // would reject this option, does not see it.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind(option, 0) == 0)
            initVectorDispatch(std::atoi(arg.c_str() + option.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    std::printf("vector-operation level %d\n", currentVectorLevel());
}

int runWithLevelCap(int argc, char** argv)
{
    applyLevelCap(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace orvbench
