// Builds the section analyser's full beat similarity matrix, as every section
// analysis does: a full-mode feature summary of the beats (one frame per beat,
// the cosine distance of every pair) handed over as the triangle of
// similarities. 600 beats are five minutes at 120 BPM, 7200 beats an hour.
//
// Reports the time per matrix and the memory it takes: the peak of the vector
// library's allocations during the run (the frames are made before counting
// starts) next to the triangle of B (B + 1) / 2 floats the analysis keeps.

#include "BenchSupport.h"
#include "FeatureMatrix.h"
#include "KestomarFeatSummary.h"

#include "VectorFft/VectorOps.h"

#include <benchmark/benchmark.h>

using namespace orvkestomar;
using orvbench::AllocationTracker;

namespace
{
constexpr int numFeatures = 28;
/** The analyser's frame hop at 11025 Hz, and a beat every half second. */
constexpr float frameHop = 512.0f / 11025.0f;
constexpr float beatPeriod = 0.5f;

/** Frames covering numBeats beats, with pseudo-random feature values. */
void makeFrames(FeatureMatrix& frames, int numBeats)
{
    const int numFrames =
        static_cast<int>(static_cast<float>(numBeats) * beatPeriod / frameHop) + 1;
    frames.init(2000, 2000, numFeatures);
    float row[numFeatures];
    orvbench::WhiteNoise noise;
    for (int i = 0; i < numFrames; ++i)
    {
        for (float& v : row)
            v = noise.next();
        frames.appendRow(row, (512.0f * static_cast<float>(i) + 2048.0f) / 11025.0f);
    }
}

void fullSimilarityMatrix(benchmark::State& state)
{
    const int numBeats = static_cast<int>(state.range(0));
    FeatureMatrix frames;
    makeFrames(frames, numBeats);
    CTBuffer<float> beatTimes;
    beatTimes.allocate(1, numBeats);
    for (int i = 0; i < numBeats; ++i)
        beatTimes.getRow(0)[i] = beatPeriod * static_cast<float>(i);

    AllocationTracker::install();
    for (auto _ : state)
    {
        KestomarFeatSummary summary(KestomarFeatSummary::fullMode, 32, 2.5f);
        summary.computeBeatFeatures(frames, beatTimes, false);
        CTBuffer<float> similarity;
        summary.takeSimilarityMatrix(similarity);
        benchmark::DoNotOptimize(similarity.getRow(0));
    }
    AllocationTracker::uninstall();

    const double mebibyte = 1024.0 * 1024.0;
    state.counters["beats"] = numBeats;
    state.counters["frames"] = frames.getCount();
    state.counters["triangle_MiB"] = 4.0 * numBeats * (numBeats + 1.0) / 2.0 / mebibyte;
    state.counters["peak_alloc_MiB"] = AllocationTracker::peakMiB();
    state.counters["vector_level"] = currentVectorLevel();
}
} // namespace

BENCHMARK(fullSimilarityMatrix)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fullSimilarityMatrix)
    ->Arg(7200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
