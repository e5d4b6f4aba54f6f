// Speed and memory of the whole beat tracker on five minutes of stereo audio at 44.1 kHz,
// fed as the application feeds it (blocks of 1024, final flush, analyse, beats).
//
// "trackerStages" runs the tracker core and times its three stages: the front end's
// features, the network, and the decoder with the beat list, each in wall-clock seconds
// (featuresS, ...) and in processor seconds (featuresCpuS, ...); the processor time is
// the steadier figure on a busy machine. "wholeTracker" runs the
// plain-function interface end to end. peakRssMB is the process's peak resident memory;
// the audio is synthesised block by block, so it is the tracker's memory plus the
// program's own few megabytes (baselineMB, taken before any tracker exists).

#include "BenchSupport.h"
#include "Pendrel/Pendrel.h"
#include "PendrelBeatList.h"
#include "PendrelTrackerCore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
constexpr int sampleRate = 44100;
constexpr int seconds = 300;
constexpr int blockSize = 1024;
constexpr std::size_t numSamples = static_cast<std::size_t>(sampleRate) * seconds;

const double baselineMegabytes = orvbench::peakResidentMiB();

/** Block after block of a stereo click track at 120 BPM over noise, made on the fly. */
class StereoSource
{
public:
    StereoSource() : left(blockSize), right(blockSize) {}

    /** The next block's channel pointers; count gets its length (0 at the end). */
    const float* const* next(int& count)
    {
        count = static_cast<int>(std::min<std::size_t>(blockSize, numSamples - position));
        for (int i = 0; i < count; ++i)
        {
            const std::size_t n = position + static_cast<std::size_t>(i);
            const std::size_t inBeat = n % (sampleRate / 2);
            const float t = static_cast<float>(inBeat) / sampleRate;
            const float click =
                inBeat < 1323 ? std::exp(-150.0f * t) * std::sin(6283.1853f * t) : 0.0f;
            const float noise = 0.01f * whiteNoise.next();
            left[i] = 0.5f * click + noise;
            right[i] = 0.4f * click - noise;
        }
        position += static_cast<std::size_t>(count);
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }

private:
    std::vector<float> left, right;
    const float* pointers[2] = {};
    std::size_t position = 0;
    orvbench::WhiteNoise whiteNoise;
};

/** Processor seconds of the process; the tracker runs on this one thread. */
double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

/** Wall-clock and processor time of one stage, added up over the iterations. */
struct StageTimer
{
    double wall = 0, cpu = 0;
    std::chrono::steady_clock::time_point startWall;
    double startCpu = 0;

    void start()
    {
        startWall = std::chrono::steady_clock::now();
        startCpu = cpuSeconds();
    }
    void stop()
    {
        wall += orvbench::secondsSince(startWall);
        cpu += cpuSeconds() - startCpu;
    }
};

void trackerStages(benchmark::State& state)
{
    StageTimer features, network, decoder;
    std::size_t numBeats = 0;
    for (auto _ : state)
    {
        orvale::PendrelTrackerCore core;
        core.setParameters({static_cast<float>(sampleRate), blockSize},
                           orvale::PendrelParameters());
        StereoSource source;

        features.start();
        int count = 0;
        for (const float* const* block = source.next(count); count > 0; block = source.next(count))
            core.process(orvale::AudioBlockView<const float>(block, 2, count));
        features.stop();

        network.start();
        core.runNetwork(true);
        network.stop();

        decoder.start();
        orvale::PendrelDecodeResult result;
        core.decode(result);
        std::vector<orvale::PendrelBeat> beats;
        orvale::buildBeatList(result.beatTimes, result.downbeatTimes, beats);
        decoder.stop();
        numBeats = beats.size();
    }
    using benchmark::Counter;
    state.counters["featuresS"] = Counter(features.wall, Counter::kAvgIterations);
    state.counters["networkS"] = Counter(network.wall, Counter::kAvgIterations);
    state.counters["decoderS"] = Counter(decoder.wall, Counter::kAvgIterations);
    state.counters["featuresCpuS"] = Counter(features.cpu, Counter::kAvgIterations);
    state.counters["networkCpuS"] = Counter(network.cpu, Counter::kAvgIterations);
    state.counters["decoderCpuS"] = Counter(decoder.cpu, Counter::kAvgIterations);
    state.counters["beats"] = static_cast<double>(numBeats);
    state.counters["peakRssMB"] = orvbench::peakResidentMiB();
    state.counters["baselineMB"] = baselineMegabytes;
}

void wholeTracker(benchmark::State& state)
{
    std::size_t numBeats = 0;
    int failures = 0;
    for (auto _ : state)
    {
        orvale::PendrelHandle tracker = nullptr;
        failures += orvale::createPendrel(&tracker, sampleRate, 2, blockSize, 60.0f, 240.0f, {}) !=
                    orvale::PendrelStatus::ok;
        StereoSource source;
        int count = 0;
        for (const float* const* block = source.next(count); count > 0; block = source.next(count))
            failures += orvale::processPendrel(&tracker, block, count) != orvale::PendrelStatus::ok;
        failures += orvale::flushPendrel(&tracker, true) != orvale::PendrelStatus::ok;
        failures += orvale::analysePendrel(&tracker) != orvale::PendrelStatus::ok;
        std::vector<orvale::PendrelBeat> beats;
        failures += orvale::getPendrelBeats(&tracker, &beats) != orvale::PendrelStatus::ok;
        orvale::destroyPendrel(&tracker);
        numBeats = beats.size();
    }
    state.counters["beats"] = static_cast<double>(numBeats);
    state.counters["failures"] = failures;
    state.counters["peakRssMB"] = orvbench::peakResidentMiB();
}

} // namespace

BENCHMARK(wholeTracker)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(trackerStages)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return orvbench::runWithLevelCap(argc, argv);
}
