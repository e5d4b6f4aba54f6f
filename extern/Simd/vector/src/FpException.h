#pragma once

/** Raising a floating-point exception flag on purpose, for the kernels that
    report a bad argument the way the arithmetic would have: the sine and
    cosine of an infinite argument raise the invalid-operation flag through
    it. Compiled for the baseline, so every build calls the one routine. */
extern "C"
{
    /** Raises one flag by a double-precision operation whose result is
        stored: 12 overflow (the largest double squared), 17 underflow (the
        double just above the smallest normal squared), 18 divide by zero
        (1 / 0), 19 invalid operation (0 / 0); any other code does nothing.
        The remaining arguments say which element of which call met the
        value (position, its source given twice, the two outputs, the
        routine's name); they change nothing. */
    void raiseFpException(int code, int position, const float* src, const float* srcAgain,
                          const float* sinOut, const float* cosOut, const char* name);
}
