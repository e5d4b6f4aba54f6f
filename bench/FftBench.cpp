// Times the portable real FFT against FFTW's single-precision r2c transform at
// the frame sizes the analysis uses, in one run, and ends with a ratio table.

#include "BenchSupport.h"

#include "VectorFft/CorvfFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<float> testSignal(int n)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(0.05f * static_cast<float>(i)) +
               0.25f * std::sin(0.61f * static_cast<float>(i));
    return x;
}

// The usual FFT figure of merit: 5 N log2 N / 2 nominal floating-point
// operations per real transform, per second.
void setFlops(benchmark::State& state, int n)
{
    state.counters["flops"] =
        benchmark::Counter(2.5 * n * std::log2(n), benchmark::Counter::kIsIterationInvariantRate);
}

void portableRealFft(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CorvfFFT_If* fft = nullptr;
    if (createFftGen(&fft, n, 1, fftWindowRectangular) != 0)
    {
        state.SkipWithError("createFftGen failed");
        return;
    }
    const std::vector<float> in = testSignal(n);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto _ : state)
    {
        fft->forward(out.data(), in.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setFlops(state, n);
    destroyFftGen(&fft);
}

void fftwRealFft(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    // FFTW_MEASURE overwrites the arrays while planning, so fill them after.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const std::vector<float> x = testSignal(n);
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state)
    {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    setFlops(state, n);
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

BENCHMARK(portableRealFft)->Arg(1024)->Arg(2048)->Arg(4096);
BENCHMARK(fftwRealFft)->Arg(1024)->Arg(2048)->Arg(4096);

// The portable transform's time against FFTW's at each size both ran.
void printRatios(const orvbench::TimeKeepingReporter& reporter)
{
    // By size in numbers, so that 512 would come before 1024.
    std::map<int, double> portable;
    for (const auto& [args, ns] : reporter.timesOf("portableRealFft"))
        portable[std::stoi(args)] = ns;
    std::printf("\n%8s %16s %16s %18s\n", "N", "portable (ns)", "FFTW r2c (ns)", "portable / FFTW");
    for (const auto& [n, ns] : portable)
        if (const double* fftw = reporter.find("fftwRealFft", std::to_string(n)))
            std::printf("%8d %16.0f %16.0f %18.2f\n", n, ns, *fftw, ns / *fftw);
}
} // namespace

int main(int argc, char** argv)
{
    return orvbench::runThenPrintTable(argc, argv, printRatios);
}
