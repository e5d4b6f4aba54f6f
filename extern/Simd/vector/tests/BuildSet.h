#pragma once

#include <EntryTables.h>

#include <vector>

/** The SIMD builds that the processor running the tests can execute, for
    tests that run every entry of every build through one table. The listed
    exports come from each build's tables (EntryTables.h); the rest through
    pick() or PerBuild. */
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

/** The entries of a family built for SSE3 and SSE4.1 only that the
    processor can run, as a table of whole builds. */
template <typename Entries>
std::vector<Entries> runnableSseBuilds(const Entries& sse3, const Entries& sse41)
{
    std::vector<Entries> builds{sse3};
    if (__builtin_cpu_supports("sse4.1"))
        builds.push_back(sse41);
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

/** Picks the entry of a build from the three. */
template <typename F>
F pick(Build b, F sse3, F sse41, F avx)
{
    return b == Build::sse3 ? sse3 : b == Build::sse41 ? sse41 : avx;
}

/** One entry's three builds, called with a build to pick its entry:
    @code
    const simdtest::PerBuild<Clamp> clampOf{clampF64Sse3, simdClampF64Sse41, simdClampF64Avx};
    clampOf(b)(&level, x, y, n, 1);
    @endcode */
template <typename F>
struct PerBuild
{
    F sse3, sse41, avx;
    F operator()(Build b) const { return pick(b, sse3, sse41, avx); }
};

} // namespace simdtest
