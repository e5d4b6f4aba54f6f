/*
 * Runs objdump and nm over the libraries listed in SimdBuildObjects.inc and judges the output
 * object file by object file. One test gathers the mnemonics of an object and asks a rule, made of
 * name prefixes and a table of newer instructions, whether the object's instruction set admits
 * them. Another gathers weak symbols and fails when objects of different sets in one library
 * define the same one, since the linker may keep the copy that an older processor cannot run. The
 * last test feeds the rule fixed pairs, so a mistake in the rule shows without any library.
 */
#include "ToolOutput.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Disassembles the libraries that hold SIMD builds (the vector operations,
// the FFT and the processor levels' kernels) and holds every object file to the
// instruction set its library's orv_simd_builds() gave it, the x86-64
// baseline (SSE2) where it gave none, and no object to FMA.

namespace
{

using Mnemonics = std::map<std::string, std::set<std::string>>; // object file -> mnemonics

struct CheckedLibrary
{
    const char* path;
    std::vector<const char*> objects; // "Name.cpp.o=isa", isa sse2, sse3, sse41 or avx
};

const CheckedLibrary checkedLibraries[] = {
#include "SimdBuildObjects.inc"
};

std::map<std::string, std::string> isaByObject(const CheckedLibrary& library)
{
    // Splits an entry at its first '=': "Fft.cpp.o=avx" becomes the key "Fft.cpp.o" with the value
    // "avx". If an object is listed twice, the later entry wins.
    std::map<std::string, std::string> result;
    for (const std::string entry : library.objects)
    {
        const size_t equals = entry.find('=');
        result[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return result;
}

/** The object's instruction set: the baseline unless its library gave it one. */
std::string isaOfObject(const std::map<std::string, std::string>& isaOf, const std::string& object)
{
    const auto found = isaOf.find(object);
    return found == isaOf.end() ? "sse2" : found->second;
}

Mnemonics disassemble(const std::string& library)
{
    Mnemonics result;
    // Error text is merged into the output. It matches neither pattern below, so a failed run
    // leaves the result empty, which the calling test reports.
    const std::string command =
        std::string(SIMD_OBJDUMP) + " -d --no-show-raw-insn " + library + " 2>&1";
    // Carried from line to line: a header names the object to which the instruction lines after it
    // belong, so the output has to be read in order.
    std::string object;
    simdtest::forEachOutputLine(command,
                                [&](const std::string& text)
                                {
                                    // The header "Fft.cpp.o:     file format elf64-x86-64" yields
                                    // "Fft.cpp.o", the same form as the keys of isaByObject().
                                    const size_t format = text.find(":     file format");
                                    if (format != std::string::npos)
                                    {
                                        object = text.substr(0, format);
                                        return;
                                    }
                                    // Instruction lines: "  1f:\tmnemonic operands".
                                    const size_t tab = text.find(":\t");
                                    // Symbol headings such as "0000 <name>:" and blank lines have
                                    // no colon followed by a tab and are dropped here.
                                    if (object.empty() || tab == std::string::npos)
                                        return;
                                    std::istringstream rest(text.substr(tab + 2));
                                    std::string mnemonic, operands;
                                    rest >> mnemonic;
                                    std::getline(rest, operands);
                                    // An object gets its entry with its first instruction, so one
                                    // without any instructions does not appear in the result.
                                    result[object].insert(mnemonic);
                                    // The register width shows in the operands and not in the
                                    // mnemonic, so a marker joins the set for isAvx() to
                                    // recognise.
                                    if (operands.find("%ymm") != std::string::npos)
                                        result[object].insert("<ymm register>");
                                });
    return result;
}

// Comparing rfind(prefix, 0) with 0 tests the start of the string. The four prefixes also cover
// the alternating forms, as vfmaddsub starts with vfmadd and vfmsubadd with vfmsub.
bool isFma(const std::string& m)
{
    return m.rfind("vfmadd", 0) == 0 || m.rfind("vfmsub", 0) == 0 || m.rfind("vfnmadd", 0) == 0 ||
           m.rfind("vfnmsub", 0) == 0;
}

bool isAvx(const std::string& m)
{
    // Every VEX-encoded instruction's mnemonic starts with v; no SSE one does.
    return m[0] == 'v' || m == "<ymm register>";
}

/** The first instruction set after SSE2 that has m ("" for SSE2 and older). */
std::string newerSetOf(const std::string& m)
{
    // The groups do not overlap, so the map's alphabetical order, which puts ssse3 last, does not
    // affect the answer. The names are the legacy ones without a leading v; a mnemonic missing
    // from the table counts as baseline, so a newer instruction has to be listed here to be
    // caught.
    static const std::map<std::string, std::set<std::string>> sets = {
        {"sse3",
         {"lddqu", "haddps", "haddpd", "hsubps", "hsubpd", "addsubps", "addsubpd", "movddup",
          "movshdup", "movsldup", "fisttp", "monitor", "mwait"}},
        {"ssse3",
         {"pshufb", "phaddw", "phaddd", "phaddsw", "phsubw", "phsubd", "phsubsw", "pmaddubsw",
          "pmulhrsw", "psignb", "psignw", "psignd", "pabsb", "pabsw", "pabsd", "palignr"}},
        {"sse41",
         {"blendps",  "blendpd",    "blendvps",  "blendvpd", "pblendvb", "pblendw",  "dpps",
          "dppd",     "insertps",   "extractps", "pinsrb",   "pinsrd",   "pinsrq",   "pextrb",
          "pextrd",   "pextrq",     "pmaxsb",    "pmaxsd",   "pmaxuw",   "pmaxud",   "pminsb",
          "pminsd",   "pminuw",     "pminud",    "pmulld",   "pmuldq",   "pmovsxbw", "pmovsxbd",
          "pmovsxbq", "pmovsxwd",   "pmovsxwq",  "pmovsxdq", "pmovzxbw", "pmovzxbd", "pmovzxbq",
          "pmovzxwd", "pmovzxwq",   "pmovzxdq",  "ptest",    "pcmpeqq",  "packusdw", "movntdqa",
          "mpsadbw",  "phminposuw", "roundps",   "roundpd",  "roundss",  "roundsd"}},
        {"sse42",
         {"pcmpgtq", "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "crc32", "popcnt"}}};
    for (const auto& [set, mnemonics] : sets)
        if (mnemonics.count(m) != 0)
            return set;
    return "";
}

/** Whether code compiled for isa may hold m. */
bool allowed(const std::string& isa, const std::string& m)
{
    // Has to come before the AVX case, which would otherwise admit vfmadd231ps.
    if (isFma(m))
        return false;
    if (isa == "avx")
        return true;
    // Has to come before the table lookup: the table does not know vaddps, so newerSetOf() would
    // return "" and the instruction would pass as baseline.
    if (isAvx(m))
        return false;
    const std::string newer = newerSetOf(m);
    if (newer.empty())
        return true;
    // Of the groups in the table, SSE4.1 takes in sse3, ssse3 and its own, which leaves sse42 to
    // refuse.
    if (isa == "sse41")
        return newer != "sse42";
    // SSSE3 is newer than SSE3, so pshufb fails for an sse3 object. For sse2 the first half is
    // false and everything found in the table is refused.
    return isa == "sse3" && newer == "sse3";
}

TEST(SimdInstructionSets, everyObjectUsesOnlyTheInstructionsOfItsBuild)
{
    for (const CheckedLibrary& library : checkedLibraries)
    {
        const std::map<std::string, std::string> isaOf = isaByObject(library);
        const Mnemonics objects = disassemble(library.path);
        // Without this check a library that yields no output would pass the mnemonic loop
        // unexamined.
        ASSERT_FALSE(objects.empty()) << "could not disassemble " << library.path;
        for (const auto& [object, mnemonics] : objects)
        {
            const std::string isa = isaOfObject(isaOf, object);
            for (const std::string& m : mnemonics)
                EXPECT_TRUE(allowed(isa, m))
                    << library.path << " " << object << " (" << isa << "): " << m;
        }
        // The opposite direction: a listed name that matches no object would leave the real object
        // judged as sse2 and the entry without effect.
        for (const auto& [object, isa] : isaOf)
            EXPECT_EQ(objects.count(object), 1u) << library.path << ": " << object << " is missing";
    }
}

/** Weak definitions (inline functions, template instances) by object file:
    the linker keeps one copy of each, whichever object it meets first. */
std::map<std::string, std::set<std::string>> weakSymbolsByObject(const std::string& library)
{
    std::map<std::string, std::set<std::string>> result;
    // With -A the library and object stand on each line, so no state has to be carried between
    // lines as in disassemble().
    const std::string command = std::string(SIMD_NM) + " -A --defined-only " + library + " 2>&1";
    simdtest::forEachOutputLine(
        command,
        [&](const std::string& line)
        {
            // "library:object:address type name"
            std::istringstream fields(line);
            std::string where, address, type, name;
            fields >> where >> address >> type >> name;
            const size_t colon = where.find(':');
            // W and V are weak symbols and u is a unique global one. The DW.ref. names are
            // pointers to data for exception handling and hold no instructions.
            if (colon == std::string::npos || name.rfind("DW.ref.", 0) == 0 ||
                (type != "W" && type != "V" && type != "u"))
                return;
            // Strips the library and the closing colon: for "lib.a:Fft.cpp.o:" the colon is at 5
            // and the size is 16, so 9 characters from position 6 give "Fft.cpp.o".
            result[where.substr(colon + 1, where.size() - colon - 2)].insert(name);
        });
    return result;
}

TEST(SimdInstructionSets, noInlineCopyIsSharedBetweenInstructionSets)
{
    for (const CheckedLibrary& library : checkedLibraries)
    {
        const std::map<std::string, std::string> isaOf = isaByObject(library);
        // Starts empty for each library, so symbols are compared within one library.
        std::map<std::string, std::string> firstSet; // symbol -> instruction set
        for (const auto& [object, symbols] : weakSymbolsByObject(library.path))
        {
            const std::string isa = isaOfObject(isaOf, object);
            for (const std::string& symbol : symbols)
            {
                // emplace() leaves an existing entry alone, so seen->second is the set of the
                // first object that defined the symbol. A second sse2 object passes after a first
                // one; an avx object after it fails.
                const auto [seen, fresh] = firstSet.emplace(symbol, isa);
                EXPECT_TRUE(fresh || seen->second == isa)
                    << library.path << " " << object << " (" << isa << ") shares " << symbol
                    << " with a " << seen->second << " object";
            }
        }
    }
}

/** The rule itself, on invented instructions: what each set may hold. */
TEST(SimdInstructionSets, eachSetAdmitsItsOwnInstructionsAndNoNewer)
{
    struct Case
    {
        const char* isa;
        const char* mnemonic;
        bool allowed;
    };
    // The pairs sit on both sides of a limit: addsubps is refused for sse2 and admitted for sse3,
    // blendvps is refused for sse3 and admitted for sse41, and FMA is refused even for avx.
    const Case cases[] = {
        {"sse2", "mulps", true},         {"sse2", "addsubps", false},
        {"sse2", "vaddps", false},       {"sse3", "addsubps", true},
        {"sse3", "pshufb", false},       {"sse3", "blendvps", false},
        {"sse41", "blendvps", true},     {"sse41", "pcmpgtq", false},
        {"sse41", "vmulps", false},      {"avx", "vmulps", true},
        {"avx", "<ymm register>", true}, {"avx", "vfmadd231ps", false},
        {"sse2", "vfmadd213ps", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.isa, c.mnemonic), c.allowed) << c.isa << " " << c.mnemonic;
}

} // namespace
