#pragma once

#include <vector>

/** The SIMD builds that the processor running the tests can execute, for
    tests that run every entry of every build through one table. */
namespace simdtest
{

enum class Build
{
    sse3,
    sse41,
    avx
};

inline const char* buildName(Build b)
{
    return b == Build::sse3 ? "SSE3" : b == Build::sse41 ? "SSE4.1" : "AVX";
}

inline std::vector<Build> runnableBuilds()
{
    std::vector<Build> builds{Build::sse3};
    if (__builtin_cpu_supports("sse4.1"))
        builds.push_back(Build::sse41);
    if (__builtin_cpu_supports("avx"))
        builds.push_back(Build::avx);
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

/** Picks the entry of a build from the three. */
template <typename F>
F pick(Build b, F sse3, F sse41, F avx)
{
    return b == Build::sse3 ? sse3 : b == Build::sse41 ? sse41 : avx;
}

/** One entry's three builds, called with a build to pick its entry:
    @code
    const simdtest::PerBuild<Dot> dotOf{simdDotSse3, simdDotSse41, simdDotAvx};
    dotOf(b)(x, y, n, &out);
    @endcode */
template <typename F>
struct PerBuild
{
    F sse3, sse41, avx;
    F operator()(Build b) const { return pick(b, sse3, sse41, avx); }
};

} // namespace simdtest
