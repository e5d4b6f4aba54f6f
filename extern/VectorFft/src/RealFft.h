#pragma once

/** The portable real FFT behind CorvfFFTGen.

    An in-place, single-precision real FFT of n = 2^m floats (n >= 4): a
    complex FFT of n/2 points over the interleaved sample pairs, then a split
    step that separates the spectra of the even and the odd samples.

    Forward (+1) leaves the PackedSpectrum (DC, Nyquist, then re/im of bins
    1 .. n/2-1, X(k) = sum x(t) e^(-2 pi i k t / n)) in the array; inverse (-1)
    takes a PackedSpectrum and leaves n/2 times the signal.

    The twiddle and cosine tables live in two caller-owned work areas and are
    built on the first call; the caller only sets workIndex[0] = 0 once.
      workIndex   2 + sqrt(n/2) ints: [0] twiddle floats nw, [1] cosine floats
                  nc, [2 ..] scratch offsets of the bit-reversal
      trigTable   n/2 floats: nw twiddle floats, then nc cosine floats

    @code
    std::vector<int> ip (2 + 256);
    std::vector<float> w (n / 2);
    ip[0] = 0;
    realFft (n, 1, signal, ip.data(), w.data());    // signal now packed
    realFft (n, -1, signal, ip.data(), w.data());   // n/2 times the signal
    @endcode
*/

/** Transforms the n floats of a in place; direction +1 forward, -1 inverse. */
void realFft(int n, int direction, float* a, int* workIndex, float* trigTable);

/** The forward transform of the first inputFloats floats of in, each multiplied by
    its window value (no window when window is null), zero-padded to n, into a: the
    same result as copying, windowing and transforming with realFft, in fewer passes.
    bitReversed holds fillBitReversedIndices(n/2, ...); work is n floats of scratch;
    in, a and work must not overlap. */
void realFftForwardWindowed(int n, const float* in, const float* window, int inputFloats,
                            const int* bitReversed, float* a, float* work, int* workIndex,
                            float* trigTable);

/** indices[j] = j with its log2(values) binary digits reversed, for j < values
    (a power of two): where the forward transform puts sample pair j. */
void fillBitReversedIndices(int values, int* indices);

/** Builds nw twiddle floats in w: e^(+2 pi i m / (2 nw)) for m < nw/2 in
    bit-reversed order; sets workIndex[0] = nw and workIndex[1] = 1. */
void makeFftTwiddles(int nw, int* workIndex, float* w);

/** Builds nc cosine floats in c: c[0] = cos(pi/4), c[k] = cos(pi k/(2 nc))/2
    and c[nc-k] = sin(pi k/(2 nc))/2 for 0 < k < nc/2; sets workIndex[1] = nc. */
void makeFftCosTable(int nc, int* workIndex, float* c);

/** Puts the n/2 complex values (float pairs) of a in bit-reversed order;
    offsets receives up to sqrt(n/2) ints of scratch. */
void bitReversePermute(int n, int* offsets, float* a);

/** Complex FFT of the n/2 bit-reversed values of a: Z[k] = sum z[j] e^(+2 pi i jk/(n/2)). */
void complexFftForwardCore(int n, float* a, const float* w);

/** The conjugate of the forward core's result for the same input. */
void complexFftBackwardCore(int n, float* a, const float* w);

/** Separates the half-length complex spectrum into the real signal's spectrum. */
void realFftSplitForward(int n, float* a, int nc, const float* c);

/** Undoes realFftSplitForward ahead of the backward core. */
void realFftSplitBackward(int n, float* a, int nc, const float* c);
