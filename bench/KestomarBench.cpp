// Feeds five minutes of stereo 44.1 kHz audio through the section analyser's
// block input (process in blocks of 1024, as the application does, then
// finishProcess) and reports the real-time factor and the memory it needs:
// the peak of the vector library's allocations during the run, and the
// process's peak resident size.

#include "Kestomar/Kestomar.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace
{
constexpr float sampleRate = 44100.0f;
constexpr int channels = 2;
constexpr int blockSize = 1024;
constexpr double seconds = 300.0;

/** Counts the bytes held through the vector library's allocator. */
struct AllocationTracker
{
    static MemoryHooks original;
    static std::unordered_map<void*, size_t> sizes;
    static size_t current;
    static size_t peak;

    static void* allocate(size_t bytes, int alignment)
    {
        void* block = original.allocate(bytes, alignment);
        if (block != nullptr)
            added(block, bytes);
        return block;
    }

    static void* reallocate(void* block, size_t bytes, int alignment)
    {
        void* moved = original.reallocate(block, bytes, alignment);
        if (moved != nullptr)
        {
            removed(block);
            added(moved, bytes);
        }
        return moved;
    }

    static void release(void* block)
    {
        removed(block);
        original.free(block);
    }

    static void added(void* block, size_t bytes)
    {
        sizes[block] = bytes;
        current += bytes;
        if (current > peak)
            peak = current;
    }

    static void removed(void* block)
    {
        const auto found = sizes.find(block);
        if (found == sizes.end())
            return;
        current -= found->second;
        sizes.erase(found);
    }

    static void install()
    {
        original = memoryHooks;
        memoryHooks = {allocate, reallocate, release};
    }

    static void uninstall() { memoryHooks = original; }
};

MemoryHooks AllocationTracker::original{};
std::unordered_map<void*, size_t> AllocationTracker::sizes;
size_t AllocationTracker::current = 0;
size_t AllocationTracker::peak = 0;

/** One second of test audio (tones and noise), played in a loop. */
std::vector<std::vector<float>> makeLoop()
{
    const int n = static_cast<int>(sampleRate);
    std::vector<std::vector<float>> loop(channels, std::vector<float>(static_cast<size_t>(n)));
    uint32_t noise = 1u;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            loop[c][i] = 0.3f * std::sin(0.0627f * static_cast<float>(i * (c + 1))) +
                         0.1f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
        }
    return loop;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void blockInputFiveMinutesStereo(benchmark::State& state)
{
    const auto loop = makeLoop();
    const int loopLength = static_cast<int>(loop[0].size());
    const int64_t totalSamples = static_cast<int64_t>(seconds * sampleRate);

    AllocationTracker::install();
    double elapsed = 0.0;
    for (auto _ : state)
    {
        KestomarIf* engine = nullptr;
        if (createKestomar(&engine, sampleRate, channels) != KestomarStatusCode::ok)
        {
            state.SkipWithError("createKestomar failed");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const float* block[channels];
        int position = 0;
        for (int64_t done = 0; done < totalSamples; done += blockSize)
        {
            // Blocks never straddle the loop's end: it is a whole number of
            // blocks long plus a remainder that is skipped.
            if (position + blockSize > loopLength)
                position = 0;
            for (int c = 0; c < channels; ++c)
                block[c] = loop[c].data() + position;
            engine->process(block, blockSize);
            position += blockSize;
        }
        engine->finishProcess();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        destroyKestomar(&engine);
    }
    AllocationTracker::uninstall();

    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] = seconds * static_cast<double>(state.iterations()) / elapsed;
    state.counters["vector_level"] = currentVectorLevel();
    state.counters["peak_alloc_MiB"] =
        static_cast<double>(AllocationTracker::peak) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
}
} // namespace

BENCHMARK(blockInputFiveMinutesStereo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
