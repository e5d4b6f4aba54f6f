// What several benchmark programs share: counting the vector library's
// allocations, the process's peak resident size, a repeatable noise source,
// and a console reporter that keeps each run's time for a closing table.

#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvbench
{
/** Counts the bytes held through the vector library's allocator between
    install() and uninstall(); peak is the most held at once. Blocks made
    before install() are freed without being counted. */
struct AllocationTracker
{
    /** Routes the vector library's allocations through the tracker, from zero. */
    static void install();
    /** Gives the allocator back; current and peak keep their values. */
    static void uninstall();
    /** The most bytes held at once since install(). */
    static std::size_t peakBytes();
    /** peakBytes() in MiB, as the benchmarks report it. */
    static double peakMiB();
};

/** The process's peak resident size so far, in MiB. */
double peakResidentMiB();

/** Seconds of steady clock since start. */
double secondsSince(std::chrono::steady_clock::time_point start);

/** A linear congruential generator: the same white noise on every run and
    machine, cheap enough not to matter next to what is timed. */
class WhiteNoise
{
public:
    /** The next sample, uniform in [-1, 1) and a multiple of 2^-23. */
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state = 1u;
};

/** The usual console table; also keeps each run's real time per iteration
    (in the run's time unit) by function name and arguments. With
    --benchmark_repetitions the median stands for the run. */
class TimeKeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    /** The times of one benchmark function, by its arguments ("" for none). */
    const std::map<std::string, double>& timesOf(const std::string& function) const;

    /** The time of one run, or nullptr when it did not run or failed. */
    const double* find(const std::string& function, const std::string& args) const;

private:
    std::map<std::string, std::map<std::string, double>> times;
};

/** Takes --max-level=L out of the arguments and lowers the vector-operation
    table to level L at most (initVectorDispatch's cap), so one program times
    the portable set and the SIMD levels alike. */
void applyLevelCap(int& argc, char** argv);

/** A program's main with the level cap above: BENCHMARK_MAIN otherwise. */
int runWithLevelCap(int argc, char** argv);

/** A program's main: runs the benchmarks named on the command line, then
    printTable with their times; 1 for arguments the library does not know. */
int runThenPrintTable(int argc, char** argv, void (*printTable)(const TimeKeepingReporter&));
} // namespace orvbench
