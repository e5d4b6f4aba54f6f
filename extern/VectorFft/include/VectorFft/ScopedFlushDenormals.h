#pragma once

/** The library's own floating-point mode for the length of a call.

    Arithmetic on subnormal floats costs some processors about a hundred cycles
    an operation, and values that decay from frame to frame (the decoder's
    scores, filter tails, the network's small activations) pass through that
    range. The library's public entry points therefore hold one of these guards
    while they work: subnormal results are flushed to zero (FTZ) and subnormal
    inputs read as zero (DAZ), so that no run slows down that way.

    Inside the guard the SSE control register (MXCSR) is the library's own:
    round to nearest, every exception masked, no exception flags, FTZ and DAZ
    set. The results thus never depend on the rounding mode or the traps the
    caller chose. The destructor writes back the caller's exact MXCSR (rounding
    mode, exception masks, sticky flags, FTZ and DAZ as they were), on every
    exit path, an exception passing through included; the flags the library's
    own work raises are dropped with its mode. The x87 control word, which
    governs long double, is left alone.

    Set the guard once at an entry point, not in inner loops: writing MXCSR
    costs a few cycles and may serialise. Guards nest: an inner one saves and
    restores the mode of the outer one. Code the library calls back (a caller's
    beat source, say) runs in the library's mode too.

    DAZ is set only where the processor supports it (every x86-64 processor
    but some of the earliest); on other architectures the guard does nothing.

    @code
    PendrelStatus processPendrel (...)
    {
        const ScopedFlushDenormals floatMode;
        ...   // may throw: the caller's MXCSR comes back all the same
    }
    @endcode
*/
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();

    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

    /** The MXCSR value the guard sets on this processor: 0x9FC0 (0x9F80 where
        DAZ is not supported); 0 on other architectures. */
    static unsigned libraryMode() noexcept;

private:
    unsigned savedMode = 0;
};
