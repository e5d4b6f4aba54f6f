#pragma once

#include "FftSmallKernelRoutines.h"
#include "FftSmallKernels.h"

/** The definitions of the kernels in FftSmallKernelRoutines.h and the kernel
    tables made of them, for a build's own translation unit (whose build
    traits live in its unnamed namespace). Each kernel forwards to the build's
    instance of its kind's template, so the builds' kernels differ in their
    names and traits, never in their code; the tables hold these very
    functions, so the entries call them by their names. */

#define ORV_FFT_SMALL_DEFINE(name, body, Build, order, inverse)                                    \
    void name(const float* src, float* dst)                                                        \
    {                                                                                              \
        orvale::simd::fft::body<Build, order, inverse, false>(src, dst, 1.0f);                     \
    }
#define ORV_FFT_SMALL_DEFINE_SCALED(name, body, Build, order, inverse)                             \
    void name(const float* src, float* dst, float scale)                                           \
    {                                                                                              \
        orvale::simd::fft::body<Build, order, inverse, true>(src, dst, scale);                     \
    }

/** The four kernels of one kind (Real or Complex, body smallRealBody or
    smallComplexRun) and order n: forward, inverse and their scaled twins. */
#define ORV_FFT_SMALL_ORDER(kind, body, Build, O, n, suffix)                                       \
    ORV_FFT_SMALL_DEFINE(fftSmall##kind##Forward##O##n##suffix, body, Build, n, false)             \
    ORV_FFT_SMALL_DEFINE_SCALED(fftSmall##kind##ForwardScaled##O##n##suffix, body, Build, n,       \
                                false)                                                             \
    ORV_FFT_SMALL_DEFINE(fftSmall##kind##Inverse##O##n##suffix, body, Build, n, true)              \
    ORV_FFT_SMALL_DEFINE_SCALED(fftSmall##kind##InverseScaled##O##n##suffix, body, Build, n, true)

/** The order-0 twin and the order-1 kernels, which serve both directions:
    the one- and two-point transforms are their own inverses up to N. */
#define ORV_FFT_SMALL_BOTH_WAYS(kind, body, Build, O, suffix)                                      \
    ORV_FFT_SMALL_DEFINE(fftSmall##kind##O##1##suffix, body, Build, 1, false)                      \
    ORV_FFT_SMALL_DEFINE_SCALED(fftSmall##kind##Scaled##O##0##suffix, body, Build, 0, false)       \
    ORV_FFT_SMALL_DEFINE_SCALED(fftSmall##kind##Scaled##O##1##suffix, body, Build, 1, false)

/** Every kernel of a build that names all its own: real orders 0 to 5 and
    complex orders 0 to 5, plus complex order 6 where lastComplex is 6. */
#define ORV_FFT_SMALL_KERNELS_TO_5(Build, O, suffix)                                               \
    ORV_FFT_SMALL_BOTH_WAYS(Real, smallRealBody, Build, O, suffix)                                 \
    ORV_FFT_SMALL_ORDER(Real, smallRealBody, Build, O, 2, suffix)                                  \
    ORV_FFT_SMALL_ORDER(Real, smallRealBody, Build, O, 3, suffix)                                  \
    ORV_FFT_SMALL_ORDER(Real, smallRealBody, Build, O, 4, suffix)                                  \
    ORV_FFT_SMALL_ORDER(Real, smallRealBody, Build, O, 5, suffix)                                  \
    ORV_FFT_SMALL_BOTH_WAYS(Complex, smallComplexRun, Build, O, suffix)                            \
    ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Build, O, 2, suffix)                             \
    ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Build, O, 3, suffix)                             \
    ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Build, O, 4, suffix)                             \
    ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Build, O, 5, suffix)

// Table slots: an unscaled or a scaled kernel.
#define ORV_FFT_PLAIN(name)                                                                        \
    SimdFftSmallKernel                                                                             \
    {                                                                                              \
        name, nullptr                                                                              \
    }
#define ORV_FFT_SCALED(name)                                                                       \
    SimdFftSmallKernel                                                                             \
    {                                                                                              \
        nullptr, name                                                                              \
    }

/** One direction's real slots of a build that names all its kernels: orders
    0 to 5, then their scaled twins. */
#define ORV_FFT_REAL_SLOTS(Dir, O, suffix)                                                         \
    ORV_FFT_PLAIN(orvale::simd::fft::fftSmallRealO0), ORV_FFT_PLAIN(fftSmallReal##O##1##suffix),   \
        ORV_FFT_PLAIN(fftSmallReal##Dir##O##2##suffix),                                            \
        ORV_FFT_PLAIN(fftSmallReal##Dir##O##3##suffix),                                            \
        ORV_FFT_PLAIN(fftSmallReal##Dir##O##4##suffix),                                            \
        ORV_FFT_PLAIN(fftSmallReal##Dir##O##5##suffix),                                            \
        ORV_FFT_SCALED(fftSmallRealScaled##O##0##suffix),                                          \
        ORV_FFT_SCALED(fftSmallRealScaled##O##1##suffix),                                          \
        ORV_FFT_SCALED(fftSmallReal##Dir##Scaled##O##2##suffix),                                   \
        ORV_FFT_SCALED(fftSmallReal##Dir##Scaled##O##3##suffix),                                   \
        ORV_FFT_SCALED(fftSmallReal##Dir##Scaled##O##4##suffix),                                   \
        ORV_FFT_SCALED(fftSmallReal##Dir##Scaled##O##5##suffix)

/** One direction's complex slots of orders 2 to 5, unscaled or scaled. */
#define ORV_FFT_COMPLEX_SLOTS_2_TO_5(Dir, O, suffix, wrap, Scaled)                                 \
    wrap(fftSmallComplex##Dir##Scaled##O##2##suffix),                                              \
        wrap(fftSmallComplex##Dir##Scaled##O##3##suffix),                                          \
        wrap(fftSmallComplex##Dir##Scaled##O##4##suffix),                                          \
        wrap(fftSmallComplex##Dir##Scaled##O##5##suffix)
