// Speed of the beat tracker's front end: the features of five minutes of stereo audio at
// 44.1 kHz, fed as the application feeds the tracker (blocks of 1024, then a final flush).
// The counter "realTimeFactor" is audio seconds per second of processing.

#include "PendrelFrontEnd.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int sampleRate = 44100;
constexpr int seconds = 300;
constexpr int blockSize = 1024;

const std::vector<std::vector<float>>& stereoAudio()
{
    static const std::vector<std::vector<float>> audio = []
    {
        std::mt19937 generator(42);
        std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
        std::vector<std::vector<float>> channels(2, std::vector<float>(sampleRate * seconds));
        for (std::size_t i = 0; i < channels[0].size(); ++i)
        {
            const float tone = 0.3f * std::sin(2.0f * 3.14159265f * 220.0f *
                                               static_cast<float>(i % sampleRate) / sampleRate);
            channels[0][i] = tone + uniform(generator);
            channels[1][i] = tone + uniform(generator);
        }
        return channels;
    }();
    return audio;
}

void frontEndFiveMinutesStereo(benchmark::State& state)
{
    const auto& audio = stereoAudio();
    const std::size_t numSamples = audio[0].size();
    std::size_t frames = 0;
    for (auto _ : state)
    {
        orvale::PendrelFrontEnd frontEnd;
        frontEnd.prepare({static_cast<float>(state.range(0)), blockSize});
        std::vector<float> features;
        const float* pointers[2];
        for (std::size_t start = 0; start < numSamples; start += blockSize)
        {
            const std::size_t n = std::min<std::size_t>(blockSize, numSamples - start);
            pointers[0] = audio[0].data() + start;
            pointers[1] = audio[1].data() + start;
            frontEnd.process(orvale::AudioBlockView<const float>(pointers, 2, n), features);
        }
        frontEnd.flush(features, true);
        frames = features.size() / orvale::PendrelFrontEnd::featuresPerFrame;
        benchmark::DoNotOptimize(features.data());
    }
    // The same samples read as audio of the benchmark's rate last numSamples / rate seconds.
    const double audioSeconds =
        static_cast<double>(numSamples) / static_cast<double>(state.range(0));
    state.counters["realTimeFactor"] = benchmark::Counter(
        audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames);
}

} // namespace

BENCHMARK(frontEndFiveMinutesStereo)
    ->Arg(44100)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
