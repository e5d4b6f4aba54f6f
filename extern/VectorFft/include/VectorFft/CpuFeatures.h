#pragma once

#include <Simd/SimdStatus.h>

#include <cstdint>

/** Processor detection through CPUID and XGETBV.

    The vector-operation table picks its level from a feature mask built once
    from CPUID leaf 1. The size of the largest cache is probed too, for a zero
    fill that will choose between ordinary and streaming stores by it; no such
    fill exists yet, so nothing calls the probe today. Both answers are computed
    on first demand and kept for the life of the process. Missing information is
    reported (status 36 or 37), never guessed.

    @code
    std::uint64_t features = 0;
    int regs[4];
    if (simdGetCpuFeatures (&features, regs) == statusOk && (features & cpuFeatureAvxUsable) != 0)
        ...
    @endcode

    The remaining probes, the record probe and the floating-point environment
    helpers are kept for diagnostics; the analysis does not call them.
*/

/** Bits of the feature mask; every other bit is 0. */
constexpr std::uint64_t cpuFeatureMmx = 1ull << 0;
constexpr std::uint64_t cpuFeatureSse = 1ull << 1;
constexpr std::uint64_t cpuFeatureSse2 = 1ull << 2;
constexpr std::uint64_t cpuFeatureSse3 = 1ull << 3;
constexpr std::uint64_t cpuFeatureSsse3 = 1ull << 4;
constexpr std::uint64_t cpuFeatureMovbe = 1ull << 5;
constexpr std::uint64_t cpuFeatureSse41 = 1ull << 6;
constexpr std::uint64_t cpuFeatureSse42 = 1ull << 7;
constexpr std::uint64_t cpuFeatureAvx = 1ull << 8;
constexpr std::uint64_t cpuFeatureAvxUsable = 1ull
                                              << 9; ///< AVX present and its state saved by the OS
constexpr std::uint64_t cpuFeatureAes = 1ull << 10;
constexpr std::uint64_t cpuFeatureClmul = 1ull << 11;
constexpr std::uint64_t cpuFeatureFamilyBExtension =
    1ull << 12; ///< leaf 0x20000001 EDX bit 1 on family 0xB
constexpr std::uint64_t cpuFeatureRdrand = 1ull << 13;
constexpr std::uint64_t cpuFeatureF16c = 1ull << 14;

/** The request word of simdGetCpuFeatures() that asks for a chosen CPUID leaf:
    the little-endian bytes spell "getinfoa". */
constexpr std::uint64_t cpuInfoRequestAnyLeaf = 0x616f666e69746567ull;

/** One entry of the leaf-2 descriptor table; a zero descriptor ends the table. */
struct SimdCacheDescriptor
{
    unsigned char descriptor;
    int sizeInBytes;
};

/** Processor record filled by simdGetCpuInfo(); flags are 0 or 1. */
struct SimdCpuInfo
{
    std::int32_t family;         ///< leaf 1 EAX bits 8-11
    std::int32_t model;          ///< bits 4-7
    std::int32_t stepping;       ///< bits 0-3
    std::int32_t processorType;  ///< bits 12-13
    std::int32_t extendedFamily; ///< bits 20-27
    std::int32_t extendedModel;  ///< bits 16-19
    std::uint32_t featureEdx;    ///< raw leaf 1 EDX
    std::uint32_t leaf2Eax;      ///< 0 when leaf 2 does not exist
    std::uint32_t leaf2Edx;
    std::int32_t hasMmx;
    std::int32_t hasSse;
    std::int32_t hasSse2;
    std::int32_t hasHyperThreading;
    std::int32_t hasSse3;
    std::int32_t has64BitMode;
    std::int32_t hasSsse3;
    std::int32_t hasSse41;
    std::int32_t hasSse42;
    std::int32_t hasMovbe;
    std::int32_t hasAvx;
    std::int32_t hasOsxsave;
    std::int32_t coresPerPackage;
};

/** x87 control word in the runtime library's portable terms. */
struct SimdPortableControl
{
    int maskedExceptions; ///< FE_* bits (<cfenv>) of the exceptions that are masked
    int rounding;         ///< FE_TONEAREST, FE_DOWNWARD, FE_UPWARD or FE_TOWARDZERO
    int precisionBits;    ///< 24, 53 or 64 significant bits
};

extern "C"
{
    /** The 55 leaf-2 cache descriptors, largest cache first, then the zero end marker. */
    extern const SimdCacheDescriptor simdLeaf2Descriptors[56];

    // Feature mask and raw queries ------------------------------------------

    /** Executes CPUID and stores EAX, EBX, ECX, EDX in regs[0..3]; null regs does nothing. */
    void simdCpuid(int regs[4], int leaf, int subleaf);
    /** Stores the cached feature mask in *mask (building it first) and returns 1; 0 without CPUID.
     */
    int simdBuildFeatureMask(std::uint64_t* mask);
    /** Stores the mask in *word and leaf 1 (or, for the "getinfoa" request, leaf regs[0]
        subleaf regs[2]) in regs; regs may be null. 36 without CPUID, -8 for a null word. */
    SimdStatus simdGetCpuFeatures(std::uint64_t* word, int* regs);
    /** 1: every x86-64 processor has CPUID. */
    int simdHasCpuid(void);
    /** The highest standard CPUID leaf. */
    int simdCpuidMaxLeaf(void);
    /** 1 when the processor has AVX and the operating system saves its register state. */
    int simdAvxUsable(void);
    /** 1 when the vendor string is GenuineIntel. */
    int simdIsGenuineIntel(void);

    // Cache size -------------------------------------------------------------

    /** The size of the largest cache that CPUID leaf 2 lists in the given table, or -1. */
    int simdLookupLeaf2CacheSize(const SimdCacheDescriptor* table);
    /** The largest data or unified cache in bytes, probed once: 0, 36 (not an identifiable
        Intel processor) or 37 (no size found, *size = 0); -8 for a null size. */
    SimdStatus simdGetLargestCacheSize(int* size);

    // Single-purpose probes (0 or 1 unless stated) ---------------------------

    int simdHasTimeStampCounter(void);
    int simdHasMmx(void);
    int simdHasSse(void);
    int simdHasSse2(void);
    /** Hyper-threading flag set and more than one logical processor per package. */
    int simdHasHyperThreading(void);
    int simdHasSse3(void);
    int simdHasSsse3(void);
    int simdHasSse41(void);
    int simdHasSse42(void);
    int simdHasMovbe(void);
    /** Long mode, from extended leaf 0x80000001 when it exists. */
    int simdHas64BitMode(void);
    /** Cores per package from leaf 4 (a count; 1 when leaf 4 does not exist). */
    int simdCoresPerPackage(void);
    /** The time-stamp counter (RDTSC). */
    std::uint64_t simdReadTimeStamp(void);
    /** Fills the processor record; -8 for a null info. */
    SimdStatus simdGetCpuInfo(SimdCpuInfo* info);

    // Floating-point environment ---------------------------------------------

    /** Sets MXCSR to 0x1F80 (all exceptions masked, round to nearest); returns the old value. */
    unsigned simdResetMxcsr(void);
    unsigned simdGetMxcsr(void);
    void simdSetMxcsr(unsigned value);
    /** Replaces the MXCSR bits selected by mask with those of value; returns the old value. */
    unsigned simdSetMxcsrBits(unsigned value, unsigned mask);
    /** Sets the rounding field (0 nearest, 1 down, 2 up, 3 toward zero) when it differs; returns
     * the old MXCSR. */
    unsigned simdSetMxcsrRounding(int mode);
    unsigned simdGetX87Control(void);
    void simdSetX87Control(unsigned value);
    /** Replaces the control-word bits selected by mask; with onlyWhenDiffering set the word is
        loaded only when it changes. Returns the old word. */
    unsigned simdSetX87ControlBits(unsigned value, unsigned mask, int onlyWhenDiffering);
    /** The x87 status word; clears the exception flags afterwards when clear is set. */
    unsigned simdGetX87Status(int clear);
    /** The x87 control word in portable terms, and back. */
    SimdPortableControl simdX87ControlToPortable(unsigned controlWord);
    unsigned simdX87ControlFromPortable(SimdPortableControl control);
    /** The raised exceptions of an x87 status word as FE_* bits. */
    int simdX87StatusToPortable(unsigned statusWord);
    int simdIsNan(double x);
    int simdIsFinite(double x);
    /** 1 when MXCSR supports denormals-are-zero (bit 6 of the FXSAVE MXCSR mask). */
    int simdHasDenormalsAreZero(void);
}
