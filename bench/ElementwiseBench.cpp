// Times every element-wise entry of the three SIMD builds against the
// portable level and against a plain loop compiled at -O3 for the same
// instruction set, at n = 1024 and 1,000,000, and ends with the ratios.

#include "BenchSupport.h"
#include "ElementwisePlainLoops.h"

#include <EntryTables.h>
#include <VectorFft/VectorOps.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

/** Arrays of n floats (2n for the complex input), 64-byte aligned, ordinary values near 1. */
struct Data
{
    // The buffers are sized and filled once per benchmark run, outside the timed loop. A negative
    // n would turn into a huge size_t, so callers must pass a positive size.
    explicit Data(int n)
        : x(static_cast<size_t>(n)), ones(static_cast<size_t>(n), 1.0f),
          near(static_cast<size_t>(n)), complex(2 * static_cast<size_t>(n)),
          out(static_cast<size_t>(n))
    {
        orvbench::WhiteNoise noise;
        for (int i = 0; i < n; ++i)
        {
            // With noise in [-1, 1), x starts in [0.5, 1.5) and near in [0.75, 1.25). Square roots
            // therefore get positive input, and the replace threshold of 0.25 starts below every
            // x.
            x[i] = 1.0f + 0.5f * noise.next();
            near[i] = 1.0f + 0.25f * noise.next();
        }
        // These 2n floats are the parts of n complex numbers, and only magnitude reads them.
        for (float& c : complex)
            c = noise.next();
    }
    // x is the array the in-place operations change, while ones and near are only read.
    // Multiplying or dividing by ones leaves x unchanged however many iterations run.
    std::vector<float> x, ones, near, complex, out;
};

using Call = std::function<void(Data&, int n)>;

using orvale::simd::Build;
using orvale::simd::BuildEntries;

// Pairs a SIMD build with the plain loops it is compared with, so both columns of a row refer to
// the same instruction set.
struct Variant
{
    Build build;
    const PlainLoops* plain; // the plain loop of the same instruction set
};

// The table is filled on the first call and then shared by all the portable rows, which reach
// their slots through it on every timed call.
const VectorOpTable& portable()
{
    static VectorOpTable table = []
    {
        // Value initialisation makes each slot null until the installer sets it.
        VectorOpTable t{};
        installGenericVectorOps(t);
        return t;
    }();
    return table;
}

/** One operation: its entry per build, its portable slot (may be empty) and its plain loop. */
struct Operation
{
    const char* name;
    // Given a build's entries, returns a call with that build's function pointer already chosen,
    // so the lookup is not part of the timed work.
    std::function<Call(const BuildEntries&)> entry;
    // An empty function means there is no portable row: registerAll skips it and printRatios shows
    // a dash.
    Call portableCall;
    std::function<Call(const PlainLoops&)> plain;
};

// Binds each operation to the same arrays and constants in all its forms, so their times can be
// compared. Argument orders differ: the two-array entries take the source first and x second,
// while the portable slots and plain loops take x first. A new row must follow each signature,
// since swapped float pointers can still compile.
std::vector<Operation> operations()
{
    // x carries over from one iteration to the next. mulScalar uses -1 so that only the sign flips
    // and the magnitudes neither grow nor vanish; sqrtInPlace drifts towards 1; replaceAbove sets
    // every element to 1 on its first pass and again on later ones.
    return {
        {"zero",
         [](const BuildEntries& e) -> Call
         { return [f = e.zero](Data& d, int n) { f(d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecZero(d.x.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.zero(d.x.data(), n); }; }},
        {"replaceBelow",
         [](const BuildEntries& e) -> Call
         { return [f = e.replaceBelow](Data& d, int n) { f(d.x.data(), n, 0.25f, -1.0f); }; },
         [](Data& d, int n) { portable().vecReplaceBelow(d.x.data(), 0.25f, -1.0f, n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.replaceBelow(d.x.data(), n); }; }},
        {"replaceAbove",
         [](const BuildEntries& e) -> Call
         { return [f = e.replaceAbove](Data& d, int n) { f(d.x.data(), n, 0.25f, 1.0f); }; },
         [](Data& d, int n) { portable().vecReplaceAbove(d.x.data(), 0.25f, 1.0f, n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.replaceAbove(d.x.data(), n); }; }},
        {"addScalar",
         [](const BuildEntries& e) -> Call
         { return [f = e.addScalar](Data& d, int n) { f(1e-3f, d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecAddScalar(d.x.data(), 1e-3f, n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.addScalar(d.x.data(), n); }; }},
        {"mulScalar",
         [](const BuildEntries& e) -> Call
         { return [f = e.mulScalar](Data& d, int n) { f(-1.0f, d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecMulScalar(d.x.data(), -1.0f, n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.mulScalar(d.x.data(), n); }; }},
        {"addInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.addInPlace](Data& d, int n) { f(d.near.data(), d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecAddInPlace(d.x.data(), d.near.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.addInPlace(d.x.data(), d.near.data(), n); }; }},
        {"subInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.subInPlace](Data& d, int n) { f(d.near.data(), d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecSubInPlace(d.x.data(), d.near.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.subInPlace(d.x.data(), d.near.data(), n); }; }},
        {"mulInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.mulInPlace](Data& d, int n) { f(d.ones.data(), d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecMulInPlace(d.x.data(), d.ones.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.mulInPlace(d.x.data(), d.ones.data(), n); }; }},
        {"multiplyAccumulate",
         [](const BuildEntries& e) -> Call
         {
             // near serves as both factors, so each pass adds near squared, between about 0.56 and
             // 1.56, to x.
             return [f = e.multiplyAccumulate](Data& d, int n)
             { f(d.near.data(), d.near.data(), d.x.data(), n); };
         },
         [](Data& d, int n)
         { portable().vecMultiplyAccumulate(d.x.data(), d.near.data(), d.near.data(), n); },
         [](const PlainLoops& p) -> Call
         {
             // The table of plain loops is captured by value, so the returned call does not depend
             // on the reference passed in.
             return [p](Data& d, int n)
             { p.multiplyAccumulate(d.x.data(), d.near.data(), d.near.data(), n); };
         }},
        {"divInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.divInPlace](Data& d, int n) { f(d.ones.data(), d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecDivInPlace(d.x.data(), d.ones.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.divInPlace(d.x.data(), d.ones.data(), n); }; }},
        {"sqrtInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.sqrtInPlace](Data& d, int n) { f(d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecSqrtInPlace(d.x.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.sqrtInPlace(d.x.data(), n); }; }},
        {"absInPlace",
         [](const BuildEntries& e) -> Call
         { return [f = e.absInPlace](Data& d, int n) { f(d.x.data(), n); }; },
         [](Data& d, int n) { portable().vecAbsInPlace(d.x.data(), n); },
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.absInPlace(d.x.data(), n); }; }},
        // The portable magnitude works on packed spectra, a different layout: no portable row.
        {"magnitude",
         [](const BuildEntries& e) -> Call
         { return [f = e.magnitude](Data& d, int n) { f(d.complex.data(), d.out.data(), n); }; },
         nullptr,
         [](const PlainLoops& p) -> Call
         { return [p](Data& d, int n) { p.magnitude(d.complex.data(), d.out.data(), n); }; }},
    };
}

// registerAll and printRatios both walk this list, so a build added here gets its benchmarks and
// its ratio rows together.
const Variant variants[] = {
    {Build::sse3, &plainLoopsSse3},
    {Build::sse41, &plainLoopsSse41},
    {Build::avx, &plainLoopsAvx},
};

// One array takes 4 KB at the small size and 4 MB at the large one, so the first mostly shows
// computing speed and the second also memory traffic.
const int sizes[] = {1024, 1000000};

// Body shared by all the benchmarks. Every variant goes through the same std::function, so that
// overhead falls on each of them alike.
void timeCall(benchmark::State& state, const Call& call)
{
    const int n = static_cast<int>(state.range(0));
    Data data(n);
    for (auto _ : state)
    {
        call(data, n);
        // Exposing both possible outputs and clobbering memory keeps the compiler from dropping or
        // merging stores whose results are never read.
        benchmark::DoNotOptimize(data.x.data());
        benchmark::DoNotOptimize(data.out.data());
        benchmark::ClobberMemory();
    }
    // Counts elements, not calls: 3 iterations at n = 1024 report 3072 items.
    state.SetItemsProcessed(state.iterations() * n);
}

// Names follow a fixed pattern, such as zero.portable, zero. plus the build's suffix, and
// zero.plain plus the suffix. printRatios rebuilds these strings to find the times, so change both
// together.
void registerAll()
{
    for (const Operation& op : operations())
    {
        auto add = [](const std::string& name, Call call)
        {
            // The call is captured by value because the benchmark runs after this function and its
            // list of operations are gone.
            auto* b = benchmark::RegisterBenchmark(name.c_str(), [call](benchmark::State& s)
                                                   { timeCall(s, call); });
            for (int n : sizes)
                b->Arg(n);
        };
        if (op.portableCall)
            add(std::string(op.name) + ".portable", op.portableCall);
        for (const Variant& v : variants)
        {
            // Must come before any of the build's code is registered, since running instructions
            // the processor lacks would crash the program.
            if (!orvale::simd::canRun(v.build))
                continue;
            const std::string build = orvale::simd::suffixOf(v.build);
            add(std::string(op.name) + "." + build, op.entry(orvale::simd::entriesOf(v.build)));
            add(std::string(op.name) + ".plain" + build, op.plain(*v.plain));
        }
    }
}

// Goes through the operations again for their names only and looks up the times measured in the
// run.
void printRatios(const orvbench::TimeKeepingReporter& reporter)
{
    std::printf("\nTime of each build's entry as a ratio (below 1: the entry is faster)\n");
    std::printf("%-20s %9s %6s %12s %12s\n", "operation", "n", "build", "/ portable",
                "/ plain -O3");
    for (const Operation& op : operations())
    {
        for (int n : sizes)
        {
            const std::string args = std::to_string(n);
            for (const Variant& v : variants)
            {
                const std::string build = orvale::simd::suffixOf(v.build);
                const double* entry = reporter.find(std::string(op.name) + "." + build, args);
                // No time was kept, for instance because the processor cannot run this build or a
                // filter left the benchmark out, so the row is dropped.
                if (entry == nullptr)
                    continue;
                const double* port = reporter.find(std::string(op.name) + ".portable", args);
                const double* plain = reporter.find(std::string(op.name) + ".plain" + build, args);
                // Five characters of the ratio are kept: 250 ns against 1000 ns prints 0.250. The
                // temporary strings live until printf returns, so their c_str pointers stay valid.
                std::printf("%-20s %9d %6s %12s %12s\n", op.name, n, build.c_str(),
                            port ? std::to_string(*entry / *port).substr(0, 5).c_str() : "-",
                            plain ? std::to_string(*entry / *plain).substr(0, 5).c_str() : "-");
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Registration has to come first, because the run only sees benchmarks that already exist.
    registerAll();
    return orvbench::runThenPrintTable(argc, argv, printRatios);
}
