#pragma once

/** The vocabulary of the members lists (ElementwiseMembers.inc,
    ReductionMembers.inc, ThresholdMembers.inc, FftMembers.inc and the wide
    families' *WideMembers.inc): every row
    spells out the exported name of each build, (nameSse3, nameSse41, nameAvx),
    so a search for any exported name finds its row; `none` stands for a build
    that has no such export. A row may add a fourth name, the alternate SSE3
    build's (BuildSse3Alt.cpp), a second compilation of the SSE3 build's code
    that the dispatch tables reach; rows without one have no alternate.

    A build's translation unit defines ORV_THIS_BUILD as its picker
    (ORV_PICK_SSE3, ...) and includes a list, whose rows then define that
    build's exports through ORV_DEFINE_ENTRY; EntryDeclarations.h declares
    every name through ORV_DECLARE_ENTRY, and EntryTables.h puts each build's
    exports into its tables. */
#define ORV_PICK_SSE3(...) ORV_NAME_AT_0(__VA_ARGS__, none, ~)
#define ORV_PICK_SSE41(...) ORV_NAME_AT_1(__VA_ARGS__, none, ~)
#define ORV_PICK_AVX(...) ORV_NAME_AT_2(__VA_ARGS__, none, ~)
#define ORV_PICK_SSE3_ALT(...) ORV_NAME_AT_3(__VA_ARGS__, none, ~)
#define ORV_NAME_AT_0(sse3, ...) sse3
#define ORV_NAME_AT_1(sse3, sse41, ...) sse41
#define ORV_NAME_AT_2(sse3, sse41, avx, ...) avx
#define ORV_NAME_AT_3(sse3, sse41, avx, alt, ...) alt

/** ORV_IF_NAMED(name)(tokens) is tokens, or nothing when name is `none`. */
#define ORV_IF_NAMED(name) ORV_SECOND_OF(ORV_PROBE_##name, ORV_KEEP, ~)
#define ORV_PROBE_none ~, ORV_DROP
#define ORV_SECOND_OF(...) ORV_SECOND(__VA_ARGS__)
#define ORV_SECOND(first, second, ...) second
#define ORV_KEEP(...) __VA_ARGS__
#define ORV_DROP(...)

/** Defines this build's export of one row, if it has one: its name picked by
    ORV_THIS_BUILD, the parameters, and the parenthesised call it returns. */
#define ORV_DEFINE_ENTRY(type, field, names, params, call)                                         \
    ORV_DEFINE_NAMED(type, ORV_THIS_BUILD names, params, call)
#define ORV_DEFINE_NAMED(type, name, params, call)                                                 \
    ORV_IF_NAMED(name)(type name params { return static_cast<type> call; })

/** Declares the exports of one row, every build's that has one. */
#define ORV_DECLARE_ENTRY(type, field, names, params, call)                                        \
    ORV_DECLARE_NAMED(type, ORV_PICK_SSE3 names, params)                                           \
    ORV_DECLARE_NAMED(type, ORV_PICK_SSE41 names, params)                                          \
    ORV_DECLARE_NAMED(type, ORV_PICK_AVX names, params)                                            \
    ORV_DECLARE_NAMED(type, ORV_PICK_SSE3_ALT names, params)
#define ORV_DECLARE_NAMED(type, name, params) ORV_IF_NAMED(name)(type name params;)

/** The name, or nullptr when it is `none`. */
#define ORV_NAME_OR_NULL(name) ORV_NAME_OR_NULL_OF(name)
#define ORV_NAME_OR_NULL_OF(name) ORV_SECOND_OF(ORV_NULL_PROBE_##name, name, ~)
#define ORV_NULL_PROBE_none ~, nullptr

/** The row's exported names as strings, "nameSse3", ..., without the `none`s. */
#define ORV_NAME_STRINGS(type, field, names, params, call)                                         \
    ORV_NAME_STRING(ORV_PICK_SSE3 names)                                                           \
    ORV_NAME_STRING(ORV_PICK_SSE41 names)                                                          \
    ORV_NAME_STRING(ORV_PICK_AVX names) ORV_NAME_STRING(ORV_PICK_SSE3_ALT names)
#define ORV_NAME_STRING(name) ORV_NAME_STRING_OF(name)
#define ORV_NAME_STRING_OF(name) ORV_IF_NAMED(name)(#name, )
