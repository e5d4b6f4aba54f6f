// Times the resamplers on 60 s of stereo 48 kHz audio against libsoxr at its
// default quality, in one run, and ends with a ratio table: Resampler to
// 44.1 kHz (the tracker's conversion, here at the default and at the tracker's
// interpolator length) and CFastResample to 11,025 Hz (the section analyser's).

#include "BenchSupport.h"

#include "Algorithms/AudioBlockView.h"
#include "Resample/CFastResample.h"
#include "Resample/Resampler.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double inRate = 48000.0;
constexpr int seconds = 60;
constexpr int frames = static_cast<int>(inRate) * seconds;
constexpr int block = 1024; // input frames per call, as the application reads files

// Two channels of music-like content: a few partials and a little noise.
struct StereoSignal
{
    std::vector<float> left, right, interleaved;
    StereoSignal() : left(frames), right(frames), interleaved(2 * static_cast<size_t>(frames))
    {
        orvbench::WhiteNoise noise;
        for (int i = 0; i < frames; ++i)
        {
            const float t = static_cast<float>(i / inRate);
            const float n = 0.5f * noise.next();
            left[i] = 0.4f * std::sin(2.f * 3.14159265f * 220.f * t) +
                      0.2f * std::sin(2.f * 3.14159265f * 3520.f * t) + 0.05f * n;
            right[i] = 0.4f * std::sin(2.f * 3.14159265f * 330.f * t) + 0.05f * n;
            interleaved[2 * static_cast<size_t>(i)] = left[i];
            interleaved[2 * static_cast<size_t>(i) + 1] = right[i];
        }
    }
};

const StereoSignal& signal()
{
    static const StereoSignal s;
    return s;
}

void setAudioRate(benchmark::State& state)
{
    // Seconds of audio per second of processing.
    state.counters["x realtime"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void resamplerTo44100(benchmark::State& state)
{
    const StereoSignal& s = signal();
    orvale::Resampler::Parameters p;
    p.numChannels = 2;
    p.inputSampleRate = static_cast<float>(inRate);
    p.outputSampleRate = 44100.f;
    p.useFixedInputBlockSize = true;
    p.maxFixedBlockSize = block;
    p.interpolatorLength = static_cast<int>(state.range(0));
    orvale::Resampler resampler;
    resampler.prepare(p);
    std::vector<float> outLeft(resampler.getMaxOutputBlockSize()), outRight(outLeft.size());
    float* outChannels[] = {outLeft.data(), outRight.data()};

    for (auto _ : state)
    {
        resampler.reset();
        for (int done = 0; done + block <= frames; done += block)
        {
            const float* in[] = {s.left.data() + done, s.right.data() + done};
            const auto outSize = resampler.getOutputBlockSize();
            resampler.process(orvale::AudioBlockView<const float>(in, 2, block),
                              orvale::AudioBlockView<float>(outChannels, 2, outSize));
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    setAudioRate(state);
}

void fastResampleTo11025(benchmark::State& state)
{
    const StereoSignal& s = signal();
    const float step = static_cast<float>(inRate / 11025.0);
    std::vector<float> outLeft(block), outRight(block);
    float* out[] = {outLeft.data(), outRight.data()};

    for (auto _ : state)
    {
        // The analyser makes a new instance per stream; so does each iteration.
        CFastResample resampler(2, 4096, 1);
        resampler.init(block);
        for (int done = 0; done + block <= frames; done += block)
        {
            const float* in[] = {s.left.data() + done, s.right.data() + done};
            resampler.process(in, block, out, step);
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    setAudioRate(state);
}

void soxrDefault(benchmark::State& state)
{
    const StereoSignal& s = signal();
    const double outRate = static_cast<double>(state.range(0));
    std::vector<float> out(2 * (static_cast<size_t>(block * outRate / inRate) + 64));
    const size_t outFrames = out.size() / 2;

    for (auto _ : state)
    {
        soxr_error_t error = nullptr;
        // Null specs: interleaved float in and out at soxr's default quality.
        soxr_t soxr = soxr_create(inRate, outRate, 2, &error, nullptr, nullptr, nullptr);
        if (error != nullptr)
        {
            state.SkipWithError(error);
            return;
        }
        for (int done = 0; done + block <= frames; done += block)
        {
            size_t used = 0, made = 0;
            soxr_process(soxr, s.interleaved.data() + 2 * static_cast<size_t>(done), block, &used,
                         out.data(), outFrames, &made);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        soxr_delete(soxr);
    }
    setAudioRate(state);
}

BENCHMARK(resamplerTo44100)->Arg(16)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(fastResampleTo11025)->Unit(benchmark::kMillisecond);
BENCHMARK(soxrDefault)->Arg(44100)->Arg(11025)->Unit(benchmark::kMillisecond);

// One line of the table: our time for 60 s of audio against libsoxr's.
void printRow(const orvbench::TimeKeepingReporter& reporter, const char* label,
              const std::string& ours, const std::string& oursArgs, const std::string& soxrArgs)
{
    const double* a = reporter.find(ours, oursArgs);
    const double* b = reporter.find("soxrDefault", soxrArgs);
    if (a != nullptr && b != nullptr)
        std::printf("%-34s %10.1f %14.1f %12.2f\n", label, *a, *b, *a / *b); // milliseconds
}

void printRatios(const orvbench::TimeKeepingReporter& reporter)
{
    std::printf("\n%-34s %10s %14s %12s\n", "60 s stereo 48 kHz", "ours (ms)", "libsoxr (ms)",
                "ours / soxr");
    printRow(reporter, "Resampler -> 44.1 kHz, L = 16", "resamplerTo44100", "16", "44100");
    printRow(reporter, "Resampler -> 44.1 kHz, L = 3", "resamplerTo44100", "3", "44100");
    printRow(reporter, "CFastResample -> 11,025 Hz", "fastResampleTo11025", "", "11025");
}
} // namespace

int main(int argc, char** argv)
{
    return orvbench::runThenPrintTable(argc, argv, printRatios);
}
