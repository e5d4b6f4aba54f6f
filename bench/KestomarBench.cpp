// Feeds five minutes of stereo 44.1 kHz audio through the section analyser's
// block input (process in blocks of 1024, as the application does, then
// finishProcess) and reports the real-time factor and the memory it needs:
// the peak of the vector library's allocations during the run, and the
// process's peak resident size.

#include "BenchSupport.h"

#include "Kestomar/Kestomar.h"

#include "VectorFft/VectorOps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

using orvbench::AllocationTracker;

namespace
{
constexpr float sampleRate = 44100.0f;
constexpr int channels = 2;
constexpr int blockSize = 1024;
constexpr double seconds = 300.0;

/** One second of test audio (tones and noise), played in a loop. */
std::vector<std::vector<float>> makeLoop()
{
    const int n = static_cast<int>(sampleRate);
    std::vector<std::vector<float>> loop(channels, std::vector<float>(static_cast<size_t>(n)));
    orvbench::WhiteNoise noise;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            loop[c][i] =
                0.3f * std::sin(0.0627f * static_cast<float>(i * (c + 1))) + 0.1f * noise.next();
    return loop;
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
        elapsed += orvbench::secondsSince(start);
        destroyKestomar(&engine);
    }
    AllocationTracker::uninstall();

    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] = seconds * static_cast<double>(state.iterations()) / elapsed;
    state.counters["vector_level"] = currentVectorLevel();
    state.counters["peak_alloc_MiB"] = AllocationTracker::peakMiB();
    state.counters["peak_rss_MiB"] = orvbench::peakResidentMiB();
}
} // namespace

BENCHMARK(blockInputFiveMinutesStereo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
