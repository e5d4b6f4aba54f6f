// Times the reductions, searches, exponential and logarithm, phase, dot
// product, norm, sine and cosine, maximum in place and packed-spectrum
// product of the three SIMD builds against the portable level, at n = 1024
// and 1,000,000, and ends with the ratios.

#include "BenchSupport.h"

#include <EntryTables.h>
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

using orvale::simd::Build;
using orvale::simd::BuildEntries;

/** One operation: its entry per build and its portable slot (empty when the
    portable level has no slot of the same meaning). */
struct Operation
{
    const char* name;
    std::function<Call(const BuildEntries&)> entry;
    Call portableCall;
};

std::vector<Operation> operations()
{
    return {
        {"mean",
         [](const BuildEntries& e) -> Call
         { return [f = e.mean](Data& d, int n) { f(d.x.data(), n, &d.result, 1); }; },
         [](Data& d, int n) { portable().vecMean(d.x.data(), &d.result, n); }},
        {"stdDev",
         [](const BuildEntries& e) -> Call
         { return [f = e.stdDev](Data& d, int n) { f(d.x.data(), n, &d.result, 1); }; },
         [](Data& d, int n) { portable().vecStdDev(d.x.data(), &d.result, n); }},
        {"maxWithIndex",
         [](const BuildEntries& e) -> Call {
             return [f = e.maxWithIndex](Data& d, int n) { f(d.x.data(), n, &d.result, &d.index); };
         },
         [](Data& d, int n) { portable().vecMaxWithIndex(d.x.data(), &d.result, &d.index, n); }},
        {"minWithIndex",
         [](const BuildEntries& e) -> Call {
             return [f = e.minWithIndex](Data& d, int n) { f(d.x.data(), n, &d.result, &d.index); };
         },
         [](Data& d, int n) { portable().vecMinWithIndex(d.x.data(), &d.result, &d.index, n); }},
        {"dot",
         [](const BuildEntries& e) -> Call
         { return [f = e.dot](Data& d, int n) { f(d.x.data(), d.y.data(), n, &d.result); }; },
         [](Data& d, int n) { portable().vecDot(d.x.data(), d.y.data(), &d.result, n); }},
        // The portable level has the root mean square, not the norm: no portable row.
        {"l2Norm",
         [](const BuildEntries& e) -> Call
         { return [f = e.l2Norm](Data& d, int n) { f(d.x.data(), n, &d.result); }; },
         nullptr},
        // In place on values that stay finite: e^x of values near 1 then ln brings them back.
        {"expInPlace",
         [](const BuildEntries& e) -> Call
         {
             return [f = e.expInPlace](Data& d, int n)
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
         [](const BuildEntries& e) -> Call
         {
             return [f = e.lnInPlace](Data& d, int n)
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
         [](const BuildEntries& e) -> Call
         { return [f = e.phase](Data& d, int n) { f(d.complex.data(), d.out.data(), n); }; },
         [](Data& d, int n) { portable().vecPhase(d.out.data(), d.complex.data(), n); }},
        {"sinCos",
         [](const BuildEntries& e) -> Call {
             return [f = e.sinCos](Data& d, int n)
             { f(d.complex.data(), d.out.data(), d.out2.data(), n); };
         },
         [](Data& d, int n)
         { portable().vecSinCos(d.out.data(), d.out2.data(), d.complex.data(), n); }},
        {"maxInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.maxInPlace](Data& d, int n) { f(d.y.data(), d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecMaxInPlace(d.x.data(), d.y.data(), n); }},
        // n floats of packed spectrum, n / 2 bins; the factor has magnitudes below 1.
        {"mulPackedSpectra",
         [](const BuildEntries& e) -> Call
         {
             return [f = e.mulPackedSpectra](Data& d, int n)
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
        for (Build b : orvale::simd::allBuilds)
            if (orvale::simd::canRun(b))
                add(std::string(op.name) + "." + orvale::simd::suffixOf(b),
                    op.entry(orvale::simd::entriesOf(b)));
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
            for (Build b : orvale::simd::allBuilds)
            {
                const char* build = orvale::simd::suffixOf(b);
                const double* entry = reporter.find(std::string(op.name) + "." + build, args);
                if (entry == nullptr)
                    continue;
                std::printf("%-18s %9d %6s %12s\n", op.name, n, build,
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
