// Speed and memory of the beat tracker's Viterbi decoder: five minutes of network
// output (30,000 frames of 10 ms) decoded over the tracker's state space (60-240 BPM,
// bars of 3 and 4). The counters report the process's peak resident memory, what the
// state space and models hold, and how much the decoding itself added (back pointers,
// observation rows and scores).

#include "BenchSupport.h"
#include "PendrelHmm.h"
#include "PendrelObservationModel.h"
#include "PendrelParameters.h"
#include "PendrelStateSpace.h"
#include "PendrelTransitionModel.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr std::uint64_t numFrames = 30000;

/** Beats every 50 frames, a downbeat every fourth, over a noisy no-beat floor. */
orvale::Vector<float> madeUpActivations()
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> jitter(0.5f, 1.5f);
    orvale::Vector<float> out(numFrames * 3);
    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        float beat = 1e-4f * jitter(generator);
        float downbeat = 1e-4f * jitter(generator);
        const std::uint64_t phase = (f + 200 - 30) % 200;
        const std::uint64_t beatPhase = phase % 50;
        const bool near = beatPhase <= 1 || beatPhase == 49;
        if (near)
        {
            const float height = beatPhase == 0 ? 0.95f : 0.85f;
            (phase < 2 || phase >= 199 ? downbeat : beat) = height * jitter(generator) / 1.5f;
        }
        const float noBeat = 1.0f - beat - downbeat;
        out[f * 3] = beat;
        out[f * 3 + 1] = downbeat;
        out[f * 3 + 2] = noBeat;
    }
    return out;
}

void decodeFiveMinutes(benchmark::State& state)
{
    const double atStart = orvbench::peakResidentMiB();
    // The tracker's own decoder: its default parameters and tempo grid.
    const orvale::PendrelParameters parameters;
    const orvale::PendrelStateSpace space(
        10, parameters.minBpm, parameters.maxBpm,
        orvale::pendrelNumTempi(parameters.minBpm, parameters.maxBpm), {3, 4}, true);
    const orvale::PendrelTransitionModel transitions(space, parameters.transitionLambda,
                                                     parameters.meterStayProbability);
    const orvale::PendrelObservationModel observations(space, parameters.observationLambda,
                                                       parameters.downbeatContrast);
    orvale::PendrelHmm hmm(transitions, observations);
    const orvale::Vector<float> activations = madeUpActivations();
    const double beforeDecoding = orvbench::peakResidentMiB();

    orvale::Vector<int> path;
    for (auto _ : state)
    {
        hmm.decode(activations, path);
        benchmark::DoNotOptimize(path.data());
    }

    const double peak = orvbench::peakResidentMiB();
    state.counters["peakRssMB"] = peak;
    state.counters["modelsMB"] = beforeDecoding - atStart;
    state.counters["decodingMB"] = peak - beforeDecoding;
    state.counters["backPointerBytesPerFrame"] =
        static_cast<double>(hmm.getBackPointers().bytesPerFrame());
    state.counters["frames"] = static_cast<double>(path.size());
}

} // namespace

BENCHMARK(decodeFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
