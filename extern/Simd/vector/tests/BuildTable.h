#pragma once

#include <EntryTables.h>

/** The three builds' element-wise entries side by side, each build's table
    (EntryTables.h) with its name, so one test runs every build; builds the
    processor cannot run are skipped. */
struct ElementwiseBuild : orvale::simd::BuildEntries
{
    const char* name;
    orvale::simd::Build build;
    bool supported() const { return orvale::simd::canRun(build); }
};

inline const ElementwiseBuild elementwiseBuilds[] = {
    {orvale::simd::sse3Entries, "Sse3", orvale::simd::Build::sse3},
    {orvale::simd::sse41Entries, "Sse41", orvale::simd::Build::sse41},
    {orvale::simd::avxEntries, "Avx", orvale::simd::Build::avx},
};

/** Whether the processor runs a build, for tables of other exports. */
inline bool always()
{
    return true;
}
inline bool hasSse41()
{
    return orvale::simd::canRun(orvale::simd::Build::sse41);
}
inline bool hasAvx()
{
    return orvale::simd::canRun(orvale::simd::Build::avx);
}
