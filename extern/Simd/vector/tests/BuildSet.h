#pragma once

#include <EntryTables.h>

#include <initializer_list>
#include <vector>

/** The SIMD builds that the processor running the tests can execute, for
    tests that run every entry of every build through one table. The listed
    exports come from each build's tables (EntryTables.h); pick() serves the
    tests that put another build's entry in a build's place. */
namespace simdtest
{

/** The library's builds in the tests' own namespace, where the tests' calls
    of buildName() find it. */
enum class Build
{
    sse3 = static_cast<int>(orvale::simd::Build::sse3),
    sse41 = static_cast<int>(orvale::simd::Build::sse41),
    avx = static_cast<int>(orvale::simd::Build::avx)
};

inline orvale::simd::Build libraryBuild(Build b)
{
    return static_cast<orvale::simd::Build>(b);
}

inline const char* buildName(Build b)
{
    return b == Build::sse3 ? "SSE3" : b == Build::sse41 ? "SSE4.1" : "AVX";
}

inline std::vector<Build> runnableBuilds()
{
    std::vector<Build> builds;
    for (orvale::simd::Build b : orvale::simd::allBuilds)
        if (orvale::simd::canRun(b))
            builds.push_back(static_cast<Build>(b));
    return builds;
}

/** The build's checked entries and its kernels of the members lists. */
inline const orvale::simd::BuildEntries& entries(Build b)
{
    return orvale::simd::entriesOf(libraryBuild(b));
}
inline const orvale::simd::BuildKernels& kernels(Build b)
{
    return orvale::simd::kernelsOf(libraryBuild(b));
}

/** A build's tables under the build's name, for the tests of a family that
    only some builds have. The alternate SSE3 build has kernels alone. */
struct NamedBuild
{
    const char* name;
    const orvale::simd::BuildKernels* kernels;
    const orvale::simd::BuildEntries* entries;
};

/** The builds among `among` that the processor can run, in that order, each
    SSE3 build followed by the alternate one when `withAlternate` is set:
    @code
    for (const simdtest::NamedBuild& build : simdtest::runnableAmong ({Build::sse3, Build::sse41}))
        build.kernels->divF64 (a, b, dst, n);
    @endcode */
inline std::vector<NamedBuild> runnableAmong(std::initializer_list<Build> among,
                                             bool withAlternate = false)
{
    std::vector<NamedBuild> builds;
    for (Build b : among)
    {
        if (!orvale::simd::canRun(libraryBuild(b)))
            continue;
        builds.push_back({buildName(b), &kernels(b), &entries(b)});
        if (b == Build::sse3 && withAlternate)
            builds.push_back({"SSE3 alternate", &orvale::simd::sse3AltKernels, nullptr});
    }
    return builds;
}

/** Picks the entry of a build from the three. */
template <typename F>
F pick(Build b, F sse3, F sse41, F avx)
{
    return b == Build::sse3 ? sse3 : b == Build::sse41 ? sse41 : avx;
}

} // namespace simdtest
