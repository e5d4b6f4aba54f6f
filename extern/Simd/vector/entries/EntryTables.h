#pragma once

#include "EntryDeclarations.h"

/** One table per SIMD build of its exports in the members lists
    (EntryDeclarations.h names them), made from the lists: the
    one way everything that picks a build reaches its exports, the processor
    levels, the tests and the benchmarks alike.

    - BuildEntries: the checked entries (ORV_ENTRY rows), which every build has;
    - BuildKernels: the kernels under their own names (ORV_KERNEL rows), null
      where the build lacks one;
    - listedExports: every name the vector library's lists spell out (the
      FFT library's entries apart).

    The tables are constant expressions, so a caller that names a build's
    table at compile time calls the entries directly, without a load:
    @code
    template <const orvale::simd::BuildEntries& entries>
    void addTo (float* dst, const float* src, int n) { entries.addInPlace (src, dst, n); }
    addTo<orvale::simd::avxEntries> (dst, src, n);
    @endcode */
namespace orvale::simd
{

#define ORV_FIELD(type, field, names, params, call) type(*field) params;

struct BuildEntries
{
#define ORV_TABLE_ROW ORV_FIELD
#define ORV_KERNEL_ROW(...)
#include "EntryTableRows.inc"
#undef ORV_TABLE_ROW
#undef ORV_KERNEL_ROW
};

struct BuildKernels
{
#define ORV_TABLE_ROW(...)
#define ORV_KERNEL_ROW ORV_FIELD
#include "EntryTableRows.inc"
#undef ORV_TABLE_ROW
#undef ORV_KERNEL_ROW
};

#undef ORV_FIELD

#define ORV_THIS_BUILD ORV_PICK_SSE3
#define ORV_ENTRIES_NAME sse3Entries
#define ORV_KERNELS_NAME sse3Kernels
#include "EntryTableValues.inc"

#define ORV_THIS_BUILD ORV_PICK_SSE41
#define ORV_ENTRIES_NAME sse41Entries
#define ORV_KERNELS_NAME sse41Kernels
#include "EntryTableValues.inc"

#define ORV_THIS_BUILD ORV_PICK_AVX
#define ORV_ENTRIES_NAME avxEntries
#define ORV_KERNELS_NAME avxKernels
#include "EntryTableValues.inc"

/** The alternate SSE3 build's kernels (BuildSse3Alt.cpp), the rows' fourth
    names: null where it has none. It has no table of entries. */
inline constexpr BuildKernels sse3AltKernels{
#define ORV_TABLE_ROW(...)
#define ORV_KERNEL_ROW(type, field, names, params, call) ORV_NAME_OR_NULL(ORV_PICK_SSE3_ALT names),
#include "EntryTableRows.inc"
#undef ORV_TABLE_ROW
#undef ORV_KERNEL_ROW
};

inline constexpr const char* listedExports[] = {
#define ORV_TABLE_ROW ORV_NAME_STRINGS
#define ORV_KERNEL_ROW ORV_NAME_STRINGS
#define ORV_FFT_ROW(...)
#include "EntryTableRows.inc"
#undef ORV_TABLE_ROW
#undef ORV_KERNEL_ROW
};

/** The three builds, in the order of their instruction sets. */
enum class Build
{
    sse3,
    sse41,
    avx
};

inline constexpr Build allBuilds[] = {Build::sse3, Build::sse41, Build::avx};

constexpr const BuildEntries& entriesOf(Build b)
{
    return b == Build::sse3 ? sse3Entries : b == Build::sse41 ? sse41Entries : avxEntries;
}

constexpr const BuildKernels& kernelsOf(Build b)
{
    return b == Build::sse3 ? sse3Kernels : b == Build::sse41 ? sse41Kernels : avxKernels;
}

/** The suffix of the build's exported names: "Sse3", "Sse41" or "Avx". */
constexpr const char* suffixOf(Build b)
{
    return b == Build::sse3 ? "Sse3" : b == Build::sse41 ? "Sse41" : "Avx";
}

/** Whether the processor running the caller can execute the build. */
inline bool canRun(Build b)
{
    return b == Build::sse3    ? true
           : b == Build::sse41 ? __builtin_cpu_supports("sse4.1") != 0
                               : __builtin_cpu_supports("avx") != 0;
}

} // namespace orvale::simd
