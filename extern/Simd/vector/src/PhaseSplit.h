#pragma once

/** The phase kernels of the split layout (separate real and imaginary
    arrays), one per build. Nothing in the system calls them and they check
    nothing: re, im and dst hold n >= 1 floats each; dst may be re or im.
    dst[i] = atan2(im[i], re[i]) exactly as the interleaved entries
    (simdPhase*) compute it for the same values. */
extern "C"
{
    void phaseSplitF32Avx(const float* re, const float* im, float* dst, long long n);
    void phaseSplitF32Sse41(const float* re, const float* im, float* dst, long long n);
    void phaseSplitF32Sse3(const float* re, const float* im, float* dst, long long n);
}
