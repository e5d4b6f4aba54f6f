#include <VectorFft/CpuFeatures.h>

#include <cfenv>
#include <cstring>
#include <xmmintrin.h>

// Floating-point environment helpers, kept for diagnostics. MXCSR is the SSE
// control and status register; the x87 words still govern long double.

namespace
{

constexpr unsigned mxcsrDefault = 0x1F80; // all exceptions masked, round to nearest
constexpr unsigned mxcsrRoundingShift = 13;
constexpr unsigned mxcsrRoundingMask = 3u << mxcsrRoundingShift;

// x87 exception bits, shared by the control word (masks) and the status word
// (raised flags), with their portable names. The denormal exception has none.
struct ExceptionBit
{
    unsigned x87;
    int portable;
};
constexpr ExceptionBit exceptionBits[] = {
    {1u << 0, FE_INVALID},   {1u << 2, FE_DIVBYZERO}, {1u << 3, FE_OVERFLOW},
    {1u << 4, FE_UNDERFLOW}, {1u << 5, FE_INEXACT},
};
constexpr unsigned x87DenormalBit = 1u << 1;
constexpr unsigned x87ReservedBit = 1u << 6; // reads as 1 in the processor's own default word

// Rounding field (bits 10-11) in field order.
constexpr int roundingModes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

unsigned short readControl()
{
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void loadControl(unsigned short word)
{
    __asm__ volatile("fldcw %0" : : "m"(word));
}

constexpr std::uint64_t exponentBits = 0x7FF0000000000000ull;
constexpr std::uint64_t mantissaBits = 0x000FFFFFFFFFFFFFull;

std::uint64_t doubleBits(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

} // namespace

unsigned simdResetMxcsr(void)
{
    const unsigned old = _mm_getcsr();
    _mm_setcsr(mxcsrDefault);
    return old;
}

unsigned simdGetMxcsr(void)
{
    return _mm_getcsr();
}

void simdSetMxcsr(unsigned value)
{
    _mm_setcsr(value);
}

unsigned simdSetMxcsrBits(unsigned value, unsigned mask)
{
    const unsigned old = _mm_getcsr();
    _mm_setcsr((old & ~mask) | (value & mask));
    return old;
}

unsigned simdSetMxcsrRounding(int mode)
{
    const unsigned old = _mm_getcsr();
    const unsigned field = (static_cast<unsigned>(mode) & 3u) << mxcsrRoundingShift;
    if ((old & mxcsrRoundingMask) != field)
        _mm_setcsr((old & ~mxcsrRoundingMask) | field);
    return old;
}

unsigned simdGetX87Control(void)
{
    return readControl();
}

void simdSetX87Control(unsigned value)
{
    loadControl(static_cast<unsigned short>(value));
}

unsigned simdSetX87ControlBits(unsigned value, unsigned mask, int onlyWhenDiffering)
{
    const unsigned old = readControl();
    const unsigned updated = (old & ~mask) | (value & mask);
    if (onlyWhenDiffering == 0 || updated != old)
        loadControl(static_cast<unsigned short>(updated));
    return old;
}

unsigned simdGetX87Status(int clear)
{
    unsigned short word = 0;
    __asm__ volatile("fnstsw %0" : "=m"(word));
    if (clear != 0)
        __asm__ volatile("fnclex");
    return word;
}

SimdPortableControl simdX87ControlToPortable(unsigned controlWord)
{
    SimdPortableControl control{};
    for (const ExceptionBit& e : exceptionBits)
    {
        if ((controlWord & e.x87) != 0)
            control.maskedExceptions |= e.portable;
    }
    control.rounding = roundingModes[(controlWord >> 10) & 3u];
    const unsigned precision = (controlWord >> 8) & 3u;
    control.precisionBits = precision == 0 ? 24 : precision == 2 ? 53 : 64; // 1 is reserved
    return control;
}

unsigned simdX87ControlFromPortable(SimdPortableControl control)
{
    unsigned word = x87ReservedBit | x87DenormalBit;
    for (const ExceptionBit& e : exceptionBits)
    {
        if ((control.maskedExceptions & e.portable) != 0)
            word |= e.x87;
    }
    for (unsigned field = 0; field < 4; ++field)
    {
        if (roundingModes[field] == control.rounding)
            word |= field << 10;
    }
    const unsigned precision = control.precisionBits == 24   ? 0u
                               : control.precisionBits == 53 ? 2u
                                                             : 3u;
    return word | (precision << 8);
}

int simdX87StatusToPortable(unsigned statusWord)
{
    int raised = 0;
    for (const ExceptionBit& e : exceptionBits)
    {
        if ((statusWord & e.x87) != 0)
            raised |= e.portable;
    }
    return raised;
}

// Decided on the bit pattern so that no test raises a floating-point flag.
int simdIsNan(double x)
{
    const std::uint64_t bits = doubleBits(x);
    return (bits & exponentBits) == exponentBits && (bits & mantissaBits) != 0 ? 1 : 0;
}

int simdIsFinite(double x)
{
    return (doubleBits(x) & exponentBits) != exponentBits ? 1 : 0;
}

int simdHasDenormalsAreZero(void)
{
    alignas(16) unsigned char area[512];
    std::memset(area, 0, sizeof area);
    __asm__ volatile("fxsave %0" : "=m"(area));
    unsigned mask = 0;
    std::memcpy(&mask, area + 28, sizeof mask);
    // Processors that predate the mask field store 0; their mask is 0xFFBF.
    if (mask == 0)
        mask = 0xFFBF;
    return (mask & (1u << 6)) != 0 ? 1 : 0;
}
