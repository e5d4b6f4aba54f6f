// The whole section analysis of five minutes of stereo 44.1 kHz audio as the
// application runs it: process in blocks of 1024, finishProcess, then
// analyseBeats with 600 beats (120 per minute) and a limit of ten cues. The
// audio changes timbre every 32 beats (three timbres, A B C A B C ...), so
// the run finds sections. Reports the seconds of each stage, the peak of the
// vector library's allocations and the process's peak resident size.

#include "BenchSupport.h"

#include "Kestomar/Kestomar.h"

#include "VectorFft/VectorOps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

using orvbench::AllocationTracker;
using orvbench::secondsSince;

namespace
{
constexpr float sampleRate = 44100.0f;
constexpr int channels = 2;
constexpr int blockSize = 1024;
constexpr double seconds = 300.0;
constexpr int numBeats = 600;
constexpr double beatSeconds = 0.5;
constexpr double sectionSeconds = 32 * beatSeconds;

using Loop = std::vector<std::vector<float>>; // channels x one second

/** One second of each timbre, played in a loop: low tones, bright tones,
    noise with a tone. */
std::vector<Loop> makeTimbres()
{
    const int n = static_cast<int>(sampleRate);
    std::vector<Loop> timbres(3, Loop(channels, std::vector<float>(static_cast<size_t>(n))));
    orvbench::WhiteNoise noise;
    const double twoPi = 6.283185307179586;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const double t = i / static_cast<double>(sampleRate);
            const double white = noise.next();
            timbres[0][c][i] = static_cast<float>(0.4 * std::sin(twoPi * 110.0 * t) +
                                                  0.2 * std::sin(twoPi * (220.0 + c) * t));
            timbres[1][c][i] = static_cast<float>(0.2 * std::sin(twoPi * 2500.0 * t) +
                                                  0.1 * std::sin(twoPi * (3700.0 + c) * t));
            timbres[2][c][i] = static_cast<float>(0.2 * white + 0.1 * std::sin(twoPi * 660.0 * t));
        }
    return timbres;
}

void sectionAnalysisFiveMinutesStereo(benchmark::State& state)
{
    const auto timbres = makeTimbres();
    const int loopLength = static_cast<int>(sampleRate);
    const int64_t totalSamples = static_cast<int64_t>(seconds * sampleRate);

    std::vector<orvale::PendrelBeat> beats;
    for (int i = 0; i < numBeats; ++i)
        beats.push_back({static_cast<float>(beatSeconds * i), i % 4 + 1, 4});

    AllocationTracker::install();
    double processTime = 0.0;
    double finishTime = 0.0;
    double analyseTime = 0.0;
    int entries = 0;
    for (auto _ : state)
    {
        KestomarIf* engine = nullptr;
        if (createKestomar(&engine, sampleRate, channels) != KestomarStatusCode::ok)
        {
            state.SkipWithError("createKestomar failed");
            break;
        }
        auto start = std::chrono::steady_clock::now();
        const float* block[channels];
        int position = 0;
        for (int64_t done = 0; done < totalSamples; done += blockSize)
        {
            // Blocks never straddle a loop's end: the remainder is skipped.
            if (position + blockSize > loopLength)
                position = 0;
            const auto& loop = timbres[static_cast<size_t>(
                static_cast<int64_t>(done / (sectionSeconds * sampleRate)) % 3)];
            for (int c = 0; c < channels; ++c)
                block[c] = loop[static_cast<size_t>(c)].data() + position;
            engine->process(block, blockSize);
            position += blockSize;
        }
        processTime += secondsSince(start);

        start = std::chrono::steady_clock::now();
        engine->finishProcess();
        finishTime += secondsSince(start);

        start = std::chrono::steady_clock::now();
        engine->analyseBeats(beats, 10);
        analyseTime += secondsSince(start);

        KestomarResultIf* result = nullptr;
        createKestomarResult(&result);
        if (engine->getResult(result) == KestomarStatusCode::ok)
            entries = result->getNumEntries();
        destroyKestomarResult(&result);
        destroyKestomar(&engine);
    }
    AllocationTracker::uninstall();

    const double runs = static_cast<double>(state.iterations());
    state.counters["process_s"] = processTime / runs;
    state.counters["finish_ms"] = 1000.0 * finishTime / runs;
    state.counters["analyse_ms"] = 1000.0 * analyseTime / runs;
    state.counters["realtime_factor"] = seconds * runs / (processTime + finishTime + analyseTime);
    state.counters["cue_entries"] = entries;
    state.counters["vector_level"] = currentVectorLevel();
    state.counters["peak_alloc_MiB"] = AllocationTracker::peakMiB();
    state.counters["peak_rss_MiB"] = orvbench::peakResidentMiB();
}
} // namespace

BENCHMARK(sectionAnalysisFiveMinutesStereo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv)
{
    return orvbench::runWithLevelCap(argc, argv);
}
