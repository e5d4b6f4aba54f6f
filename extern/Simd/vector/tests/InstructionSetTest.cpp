#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

// Disassembles the library and holds every object file to the instruction set
// of the processors that may run it: the SSE3 build and the SSE4.1 arithmetic
// that the lower levels borrow (files ending Sse3 and Sse41Baseline) to SSE2,
// the SSE4.1 build to SSE4.1 without VEX, and no object to FMA.

namespace
{

using Mnemonics = std::map<std::string, std::set<std::string>>; // object file -> mnemonics

Mnemonics disassemble()
{
    Mnemonics result;
    const std::string command =
        std::string(SIMD_OBJDUMP) + " -d --no-show-raw-insn " + SIMD_VECTOR_LIBRARY + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::string object;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        const std::string text(line);
        const size_t format = text.find(":     file format");
        if (format != std::string::npos)
        {
            object = text.substr(0, format);
            continue;
        }
        // Instruction lines: "  1f:\tmnemonic operands".
        const size_t tab = text.find(":\t");
        if (object.empty() || tab == std::string::npos)
            continue;
        std::istringstream rest(text.substr(tab + 2));
        std::string mnemonic, operands;
        rest >> mnemonic;
        std::getline(rest, operands);
        result[object].insert(mnemonic);
        if (operands.find("%ymm") != std::string::npos)
            result[object].insert("<ymm register>");
    }
    pclose(pipe);
    return result;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isFma(const std::string& m)
{
    return m.rfind("vfmadd", 0) == 0 || m.rfind("vfmsub", 0) == 0 || m.rfind("vfnmadd", 0) == 0 ||
           m.rfind("vfnmsub", 0) == 0;
}

bool isAvx(const std::string& m)
{
    // Every VEX-encoded instruction's mnemonic starts with v; no SSE2 one does.
    return m[0] == 'v' || m == "<ymm register>";
}

bool isBeyondSse2(const std::string& m)
{
    static const std::set<std::string> newer = {
        // SSE3
        "lddqu", "haddps", "haddpd", "hsubps", "hsubpd", "addsubps", "addsubpd", "movddup",
        "movshdup", "movsldup", "fisttp", "monitor", "mwait",
        // SSSE3
        "pshufb", "phaddw", "phaddd", "phaddsw", "phsubw", "phsubd", "phsubsw", "pmaddubsw",
        "pmulhrsw", "psignb", "psignw", "psignd", "pabsb", "pabsw", "pabsd", "palignr",
        // SSE4.1
        "blendps", "blendpd", "blendvps", "blendvpd", "pblendvb", "pblendw", "dpps", "dppd",
        "insertps", "extractps", "pinsrb", "pinsrd", "pinsrq", "pextrb", "pextrd", "pextrq",
        "pmaxsb", "pmaxsd", "pmaxuw", "pmaxud", "pminsb", "pminsd", "pminuw", "pminud", "pmulld",
        "pmuldq", "pmovsxbw", "pmovsxbd", "pmovsxbq", "pmovsxwd", "pmovsxwq", "pmovsxdq",
        "pmovzxbw", "pmovzxbd", "pmovzxbq", "pmovzxwd", "pmovzxwq", "pmovzxdq", "ptest", "pcmpeqq",
        "packusdw", "movntdqa", "mpsadbw", "phminposuw", "roundps", "roundpd", "roundss", "roundsd",
        // SSE4.2
        "pcmpgtq", "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "crc32", "popcnt"};
    return newer.count(m) != 0;
}

TEST(SimdInstructionSets, everyObjectUsesOnlyTheInstructionsItsProcessorsHave)
{
    const Mnemonics objects = disassemble();
    ASSERT_FALSE(objects.empty()) << "could not disassemble " << SIMD_VECTOR_LIBRARY;
    bool sawSse3 = false, sawBorrowed = false, sawSse41 = false, sawAvx = false;
    for (const auto& [object, mnemonics] : objects)
    {
        const bool sse2Only = endsWith(object, "Sse3.cpp.o") || endsWith(object, "Baseline.cpp.o");
        const bool sse41 = endsWith(object, "Sse41.cpp.o");
        sawSse3 = sawSse3 || endsWith(object, "Sse3.cpp.o");
        sawBorrowed = sawBorrowed || endsWith(object, "Sse41Baseline.cpp.o");
        sawSse41 = sawSse41 || sse41;
        sawAvx = sawAvx || endsWith(object, "Avx.cpp.o");
        const bool baseline = !sse41 && !endsWith(object, "Avx.cpp.o");
        for (const std::string& m : mnemonics)
        {
            EXPECT_FALSE(isFma(m)) << object << ": " << m;
            if (sse41 || baseline)
            {
                EXPECT_FALSE(isAvx(m)) << object << ": " << m;
            }
            if (sse2Only || baseline)
            {
                EXPECT_FALSE(isBeyondSse2(m)) << object << ": " << m;
            }
        }
    }
    EXPECT_TRUE(sawSse3 && sawBorrowed && sawSse41 && sawAvx) << "an expected object is missing";
}

} // namespace
