#pragma once

#include <cstdint>

/** The seam between processor detection and the CPUID and XGETBV instructions.

    Every probe reads the processor through runCpuid() and runXgetbv(), so a
    test can put a fake register table behind them and reset the cached answers
    between cases. Not part of the public interface.
*/
namespace orvale::cpu
{

using CpuidFunction = void (*)(int regs[4], int leaf, int subleaf);
using XgetbvFunction = std::uint64_t (*)(unsigned index);

/** Executes CPUID (or the installed fake). */
void runCpuid(int regs[4], int leaf, int subleaf);
/** Executes XGETBV (or the installed fake); only valid once OSXSAVE was seen set. */
std::uint64_t runXgetbv(unsigned index);

/** Installs replacements; a null function restores the instruction. Tests only. */
void setCpuidFunctions(CpuidFunction cpuid, XgetbvFunction xgetbv);
/** Forgets the cached feature mask and cache size. Tests only. */
void resetCachedCpuValues();

} // namespace orvale::cpu
