// Times the three SIMD real FFT builds against FFTW's single-precision r2c
// transform (FFTW_MEASURE, out of place, one thread) and the portable FFT, at
// N = 2^3 .. 2^16 in one run (the small orders run straight-line kernels),
// plus 2^18, 2^20 and 2^22 for the blocked path (without the portable FFT),
// and ends with a table of ratios to FFTW.
// Builds the processor lacks are skipped.

#include "BenchSupport.h"

#include "VectorFft/CorvfFFT.h"

#include <EntryTables.h>
#include <Simd/SimdFft.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<float> testSignal(int n)
{
    orvbench::WhiteNoise noise;
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x)
        v = noise.next();
    return x;
}

int orderOf(int n)
{
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}

struct SimdBuild
{
    int (*query)(int, int, int, int*, int*, int*);
    int (*init)(SimdFftSpec**, int, int, int, void*, void*);
    int (*forward)(const float*, float*, const SimdFftSpec*, void*);
};

// The way the foundation's FFT classes call a build: flag 8, hint 1, a work
// buffer passed on every call, the output a separate aligned array.
void simdRealFft(benchmark::State& state, SimdBuild build, bool supported)
{
    if (!supported)
    {
        state.SkipWithError("processor lacks this instruction set");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int order = orderOf(n);
    int specBytes = 0, initBytes = 0, workBytes = 0;
    if (build.query(order, fftScaleNone, 1, &specBytes, &initBytes, &workBytes) != 0)
    {
        state.SkipWithError("order not served");
        return;
    }
    std::vector<float> spec(specBytes / 4 + 8), init(initBytes / 4 + 8), work(workBytes / 4 + 8);
    SimdFftSpec* record = nullptr;
    build.init(&record, order, fftScaleNone, 1, spec.data(), init.data());
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    float* out = fftwf_alloc_real(static_cast<size_t>(n));
    const std::vector<float> x = testSignal(n);
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state)
    {
        build.forward(in, out, record, work.data());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_free(out);
    fftwf_free(in);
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
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

// The blocked path's sizes beside those of the small kernels and the radix path.
#define ORV_BLOCKED_SIZES Arg(1 << 18)->Arg(1 << 20)->Arg(1 << 22)
BENCHMARK(fftwRealFft)->RangeMultiplier(2)->Range(8, 65536)->ORV_BLOCKED_SIZES;

const bool simdBuildsRegistered = []
{
    using orvale::simd::Build;
    for (Build b : {Build::avx, Build::sse41, Build::sse3})
    {
        const orvale::simd::BuildEntries& e = orvale::simd::entriesOf(b);
        const SimdBuild build{e.fftQuerySizes, e.fftInit, e.fftForward};
        const bool supported = orvale::simd::canRun(b);
        benchmark::RegisterBenchmark(
            (std::string("simdRealFft/") + orvale::simd::suffixOf(b)).c_str(),
            [build, supported](benchmark::State& state) { simdRealFft(state, build, supported); })
            ->RangeMultiplier(2)
            ->Range(8, 65536)
            ->ORV_BLOCKED_SIZES;
    }
    return true;
}();

BENCHMARK(portableRealFft)->RangeMultiplier(2)->Range(8, 65536);

void printRatios(const orvbench::TimeKeepingReporter& reporter)
{
    const char* names[] = {"simdRealFft/Avx", "simdRealFft/Sse41", "simdRealFft/Sse3",
                           "portableRealFft"};
    std::map<int, double> fftw;
    for (const auto& [args, ns] : reporter.timesOf("fftwRealFft"))
        fftw[std::stoi(args)] = ns;
    std::printf("\nTime over FFTW's r2c time (FFTW in ns)\n%8s %10s %8s %8s %8s %9s\n", "N",
                "FFTW (ns)", "AVX", "SSE4.1", "SSE3", "portable");
    for (const auto& [n, reference] : fftw)
    {
        std::printf("%8d %10.0f", n, reference);
        for (const char* name : names)
        {
            const double* ns = reporter.find(name, std::to_string(n));
            if (ns != nullptr)
                std::printf(" %8.2f", *ns / reference);
            else
                std::printf(" %8s", "-");
        }
        std::printf("\n");
    }
}
} // namespace

int main(int argc, char** argv)
{
    return orvbench::runThenPrintTable(argc, argv, printRatios);
}
