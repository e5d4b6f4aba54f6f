#include <VectorFft/ScopedFlushDenormals.h>

#if defined(__x86_64__) || defined(_M_X64)

#include <VectorFft/CpuFeatures.h>

#include <xmmintrin.h>

namespace
{
constexpr unsigned allExceptionsMasked = 0x1F80; // round to nearest, no flags
constexpr unsigned flushToZero = 1u << 15;
constexpr unsigned denormalsAreZero = 1u << 6;
} // namespace

unsigned ScopedFlushDenormals::libraryMode() noexcept
{
    // Setting DAZ where the processor lacks it faults, so its support is
    // asked once (through FXSAVE's MXCSR mask) and kept.
    static const unsigned mode = allExceptionsMasked | flushToZero |
                                 (simdHasDenormalsAreZero() != 0 ? denormalsAreZero : 0u);
    return mode;
}

// Out of line on purpose: the compiler then cannot move the guarded arithmetic
// across the register writes, which it does not see as dependencies.
ScopedFlushDenormals::ScopedFlushDenormals() noexcept : savedMode(_mm_getcsr())
{
    _mm_setcsr(libraryMode());
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    _mm_setcsr(savedMode);
}

#else

unsigned ScopedFlushDenormals::libraryMode() noexcept
{
    return 0;
}

ScopedFlushDenormals::ScopedFlushDenormals() noexcept = default;

ScopedFlushDenormals::~ScopedFlushDenormals() = default;

#endif
