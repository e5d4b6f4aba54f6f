// Times the reductions, searches, exponential and logarithm, phase, dot
// product, norm, sine and cosine, maximum in place and packed-spectrum
// product of the three SIMD builds against the portable level, at n = 1024
// and 1,000,000, and ends with the ratios.

#include "BenchSupport.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>
#include <Simd/SimdSinCos.h>
#include <VectorFft/VectorOps.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

/** Arrays of n floats (2n for the complex input): positive values near 1
    for the logarithm and exponential, complex parts and sine and cosine
    arguments in [-1, 1). The in-place exponential, logarithm and product
    copy their input first, in the portable rows as in the entries. */
struct Data
{
    explicit Data(int n)
        : x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), complex(2 * static_cast<size_t>(n)),
          other(2 * static_cast<size_t>(n)), out(static_cast<size_t>(n)),
          out2(static_cast<size_t>(n))
    {
        orvbench::WhiteNoise noise;
        for (int i = 0; i < n; ++i)
        {
            x[i] = 1.0f + 0.5f * noise.next();
            y[i] = 1.0f + 0.25f * noise.next();
        }
        for (size_t i = 0; i < complex.size(); ++i)
        {
            complex[i] = noise.next();
            other[i] = noise.next();
        }
    }
    std::vector<float> x, y, complex, other, out, out2;
    float result = 0.0f;
    int index = 0;
};

using Call = std::function<void(Data&, int n)>;

const VectorOpTable& portable()
{
    static VectorOpTable table = []
    {
        VectorOpTable t{};
        installGenericVectorOps(t);
        return t;
    }();
    return table;
}

struct Variant
{
    const char* name;
    bool (*supported)();
};

bool always()
{
    return true;
}
bool hasSse41()
{
    return __builtin_cpu_supports("sse4.1");
}
bool hasAvx()
{
    return __builtin_cpu_supports("avx");
}

const Variant variants[] = {{"Sse3", &always}, {"Sse41", &hasSse41}, {"Avx", &hasAvx}};

template <typename F>
F pick(const std::string& build, F sse3, F sse41, F avx)
{
    return build == "Sse3" ? sse3 : build == "Sse41" ? sse41 : avx;
}

#define ENTRY(stem) pick(build, stem##Sse3, stem##Sse41, stem##Avx)

/** One operation: its entry per build and its portable slot (empty when the
    portable level has no slot of the same meaning). */
struct Operation
{
    const char* name;
    std::function<Call(const std::string& build)> entry;
    Call portableCall;
};

std::vector<Operation> operations()
{
    return {
        {"mean",
         [](const std::string& build) -> Call
         { return [f = ENTRY(simdMean)](Data& d, int n) { f(d.x.data(), n, &d.result, 1); }; },
         [](Data& d, int n) { portable().vecMean(d.x.data(), &d.result, n); }},
        {"stdDev",
         [](const std::string& build) -> Call
         { return [f = ENTRY(simdStdDev)](Data& d, int n) { f(d.x.data(), n, &d.result, 1); }; },
         [](Data& d, int n) { portable().vecStdDev(d.x.data(), &d.result, n); }},
        {"maxWithIndex",
         [](const std::string& build) -> Call
         {
             return [f = ENTRY(simdMaxWithIndex)](Data& d, int n)
             { f(d.x.data(), n, &d.result, &d.index); };
         },
         [](Data& d, int n) { portable().vecMaxWithIndex(d.x.data(), &d.result, &d.index, n); }},
        {"minWithIndex",
         [](const std::string& build) -> Call
         {
             return [f = ENTRY(simdMinWithIndex)](Data& d, int n)
             { f(d.x.data(), n, &d.result, &d.index); };
         },
         [](Data& d, int n) { portable().vecMinWithIndex(d.x.data(), &d.result, &d.index, n); }},
        {"dot",
         [](const std::string& build) -> Call {
             return [f = ENTRY(simdDot)](Data& d, int n)
             { f(d.x.data(), d.y.data(), n, &d.result); };
         },
         [](Data& d, int n) { portable().vecDot(d.x.data(), d.y.data(), &d.result, n); }},
        // The portable level has the root mean square, not the norm: no portable row.
        {"l2Norm",
         [](const std::string& build) -> Call
         { return [f = ENTRY(simdL2Norm)](Data& d, int n) { f(d.x.data(), n, &d.result); }; },
         nullptr},
        // In place on values that stay finite: e^x of values near 1 then ln brings them back.
        {"expInPlace",
         [](const std::string& build) -> Call
         {
             return [f = ENTRY(simdExpInPlace)](Data& d, int n)
             {
                 std::copy(d.y.begin(), d.y.begin() + n, d.out.begin());
                 f(d.out.data(), n);
             };
         },
         [](Data& d, int n)
         {
             std::copy(d.y.begin(), d.y.begin() + n, d.out.begin());
             portable().vecExpInPlace(d.out.data(), n);
         }},
        // The portable logarithm slot floors first; with a floor below every value it is ln.
        {"lnInPlace",
         [](const std::string& build) -> Call
         {
             return [f = ENTRY(simdLnInPlace)](Data& d, int n)
             {
                 std::copy(d.x.begin(), d.x.begin() + n, d.out.begin());
                 f(d.out.data(), n);
             };
         },
         [](Data& d, int n)
         {
             std::copy(d.x.begin(), d.x.begin() + n, d.out.begin());
             portable().vecLogFloored(d.out.data(), 1e-30f, 1e-30f, n);
         }},
        {"phase",
         [](const std::string& build) -> Call {
             return [f = ENTRY(simdPhase)](Data& d, int n)
             { f(d.complex.data(), d.out.data(), n); };
         },
         [](Data& d, int n) { portable().vecPhase(d.out.data(), d.complex.data(), n); }},
        {"sinCos",
         [](const std::string& build) -> Call
         {
             return [f = ENTRY(simdSinCos)](Data& d, int n)
             { f(d.complex.data(), d.out.data(), d.out2.data(), n); };
         },
         [](Data& d, int n)
         { portable().vecSinCos(d.out.data(), d.out2.data(), d.complex.data(), n); }},
        {"maxInPlace",
         [](const std::string& build) -> Call
         { return [f = ENTRY(simdMaxInPlace)](Data& d, int n) { f(d.y.data(), d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecMaxInPlace(d.x.data(), d.y.data(), n); }},
        // n floats of packed spectrum, n / 2 bins; the factor has magnitudes below 1.
        {"mulPackedSpectra",
         [](const std::string& build) -> Call
         {
             return [f = ENTRY(simdMulPackedSpectra)](Data& d, int n)
             {
                 std::copy(d.other.begin(), d.other.begin() + n, d.out.begin());
                 f(d.complex.data(), d.out.data(), n);
             };
         },
         [](Data& d, int n)
         {
             std::copy(d.other.begin(), d.other.begin() + n, d.out.begin());
             portable().vecMulPackedSpectra(d.out.data(), d.complex.data(), n / 2);
         }},
    };
}

const int sizes[] = {1024, 1000000};

void timeCall(benchmark::State& state, const Call& call)
{
    const int n = static_cast<int>(state.range(0));
    Data data(n);
    for (auto _ : state)
    {
        call(data, n);
        benchmark::DoNotOptimize(data.result);
        benchmark::DoNotOptimize(data.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll()
{
    for (const Operation& op : operations())
    {
        auto add = [](const std::string& name, Call call)
        {
            auto* b = benchmark::RegisterBenchmark(name.c_str(), [call](benchmark::State& s)
                                                   { timeCall(s, call); });
            for (int n : sizes)
                b->Arg(n);
        };
        if (op.portableCall)
            add(std::string(op.name) + ".portable", op.portableCall);
        for (const Variant& v : variants)
            if (v.supported())
                add(std::string(op.name) + "." + v.name, op.entry(v.name));
    }
}

void printRatios(const orvbench::TimeKeepingReporter& reporter)
{
    std::printf("\nTime of each build's entry over the portable level's (below 1: the entry is "
                "faster)\n");
    std::printf("%-18s %9s %6s %12s\n", "operation", "n", "build", "/ portable");
    for (const Operation& op : operations())
        for (int n : sizes)
        {
            const std::string args = std::to_string(n);
            const double* port = reporter.find(std::string(op.name) + ".portable", args);
            for (const Variant& v : variants)
            {
                const double* entry = reporter.find(std::string(op.name) + "." + v.name, args);
                if (entry == nullptr)
                    continue;
                std::printf("%-18s %9d %6s %12s\n", op.name, n, v.name,
                            port ? std::to_string(*entry / *port).substr(0, 5).c_str() : "-");
            }
        }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return orvbench::runThenPrintTable(argc, argv, printRatios);
}
