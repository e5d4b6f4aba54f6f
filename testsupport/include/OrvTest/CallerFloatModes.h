#pragma once

#include <functional>
#include <xmmintrin.h>

/** Floating-point modes (MXCSR) of a caller unlike the libraries' own, for the
    tests that check a library leaves its caller's mode as it found it. */
namespace orvtest
{

/** MXCSR after reset: round to nearest, every exception masked, no flags. */
constexpr unsigned defaultMxcsr = 0x1F80u;

struct CallerFloatMode
{
    const char* name;
    unsigned mxcsr;
};

/** The rounding mode (toward zero, upward, downward), exception masks (invalid and
    divide-by-zero unmasked), sticky flags (inexact, underflow, denormal, invalid
    raised) and FTZ/DAZ set. */
inline constexpr CallerFloatMode callerFloatModes[] = {
    {"toward zero with flags raised", defaultMxcsr | (3u << 13) | 0x33u},
    {"upward with invalid and divide-by-zero unmasked", (defaultMxcsr & ~0x0280u) | (2u << 13)},
    {"downward with invalid and divide-by-zero unmasked", (defaultMxcsr & ~0x0280u) | (1u << 13)},
    {"flush bits set", defaultMxcsr | (1u << 15) | (1u << 6) | 0x20u},
};

/** Runs call with MXCSR set to mode and returns MXCSR as the call left it; the
    test itself runs in the default mode again afterwards, so unmasked exceptions
    cannot trap in it. */
inline unsigned mxcsrAfter(unsigned mode, const std::function<void()>& call)
{
    _mm_setcsr(mode);
    call();
    const unsigned after = _mm_getcsr();
    _mm_setcsr(defaultMxcsr);
    return after;
}

} // namespace orvtest
