#pragma once

/** The small-order kernels under their library names, with C linkage: what
    every build's kernel table (FftSmallKernels.h) holds and the entries
    call. Each is a thin wrapper over the build's instance of the one kernel
    template of its kind (FftSmallReal.h, FftSmallComplex.h).

    Real kernels transform N = 2^m real floats to a PackedSpectrum (Forward)
    or a PackedSpectrum to N times the signal (Inverse); complex kernels
    transform 2^k interleaved complex values, unnormalised. Orders 0 and 1
    serve both directions and carry no direction in their names; the unscaled
    order-0 kernels are the builds' common copies fftSmallRealO0 and
    fftSmallComplexO0. A Scaled twin takes the scale as its third argument.
    src may be dst; no alignment is needed; nothing is checked.

    The AVX build names its orders O0 to O5 (real) and O6 (complex), the
    SSE4.1 build Order0 to Order5. The SSE3 build has its own kernels under
    its own names where it differs from the SSE4.1 build (real orders 3 to 5,
    complex orders 2 to 5); its other slots hold copies of the SSE4.1
    kernels compiled for SSE3, which carry no name of their own.
*/
extern "C"
{
#define ORV_FFT_DECLARE_SMALL(name) void name(const float* src, float* dst);
#define ORV_FFT_DECLARE_SMALL_SCALED(name) void name(const float* src, float* dst, float scale);
// The four kernels of one kind and order: forward, inverse and their twins.
#define ORV_FFT_DECLARE_SMALL_ORDER(kind, O, n, suffix)                                            \
    ORV_FFT_DECLARE_SMALL(fftSmall##kind##Forward##O##n##suffix)                                   \
    ORV_FFT_DECLARE_SMALL_SCALED(fftSmall##kind##ForwardScaled##O##n##suffix)                      \
    ORV_FFT_DECLARE_SMALL(fftSmall##kind##Inverse##O##n##suffix)                                   \
    ORV_FFT_DECLARE_SMALL_SCALED(fftSmall##kind##InverseScaled##O##n##suffix)
// The order-0 twin and both order-1 kernels, which serve both directions.
#define ORV_FFT_DECLARE_SMALL_BOTH_WAYS(kind, O, suffix)                                           \
    ORV_FFT_DECLARE_SMALL(fftSmall##kind##O##1##suffix)                                            \
    ORV_FFT_DECLARE_SMALL_SCALED(fftSmall##kind##Scaled##O##0##suffix)                             \
    ORV_FFT_DECLARE_SMALL_SCALED(fftSmall##kind##Scaled##O##1##suffix)

    ORV_FFT_DECLARE_SMALL_BOTH_WAYS(Real, O, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, O, 2, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, O, 3, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, O, 4, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, O, 5, Avx)
    ORV_FFT_DECLARE_SMALL_BOTH_WAYS(Complex, O, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, O, 2, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, O, 3, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, O, 4, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, O, 5, Avx)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, O, 6, Avx)

    ORV_FFT_DECLARE_SMALL_BOTH_WAYS(Real, Order, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 2, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 3, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 4, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 5, Sse41)
    ORV_FFT_DECLARE_SMALL_BOTH_WAYS(Complex, Order, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 2, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 3, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 4, Sse41)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 5, Sse41)

    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 3, Sse3)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 4, Sse3)
    ORV_FFT_DECLARE_SMALL_ORDER(Real, Order, 5, Sse3)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 2, Sse3)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 3, Sse3)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 4, Sse3)
    ORV_FFT_DECLARE_SMALL_ORDER(Complex, Order, 5, Sse3)
#undef ORV_FFT_DECLARE_SMALL_BOTH_WAYS
#undef ORV_FFT_DECLARE_SMALL_ORDER
#undef ORV_FFT_DECLARE_SMALL_SCALED
#undef ORV_FFT_DECLARE_SMALL
}
