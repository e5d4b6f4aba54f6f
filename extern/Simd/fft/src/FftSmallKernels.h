#pragma once

#include "FftRecord.h"
#include "FftSmallComplex.h"
#include "FftSmallReal.h"

#include <array>

/** The kernel tables of the small orders, one per build.

    Per direction (forward first, then inverse): the real kernels of orders
    0 to 5, their scaled twins, the complex kernels of orders 0 to L and their
    scaled twins, L being 6 in the AVX build (26 slots per direction) and 5 in
    the SSE builds (24). The entries read the real slots of orders 0 to 4 and
    the complex slots of the orders below the radix path; the other slots are
    filled all the same and tested directly.

    Orders 0 and 1 serve both directions: the inverse half holds the forward
    kernels there. Unscaled order 0 is the common copy in every build. The
    SSE3 table holds its own build's kernels throughout, also where they equal
    the SSE4.1 build's: the SSE4.1 build is compiled with SSE3 instructions,
    which the SSE3 build must not reach. The tables are made of the kernels'
    named functions (FftSmallKernelWrappers.h), so the entries call those.
*/

/** One slot: the unscaled kernel (src, dst) or the scaled one (src, dst, s). */
struct SimdFftSmallKernel
{
    void (*plain)(const float* src, float* dst);
    void (*scaled)(const float* src, float* dst, float scale);
};

namespace orvale::simd::fft
{
enum class SmallGroup
{
    real = 0,
    realScaled = 1,
    complex = 2,
    complexScaled = 3,
};

/** Slot positions of a build's table; a template over the build, like all
    code here, so that no build calls code compiled for another. */
template <typename Build>
struct SmallKernelLayout
{
    static constexpr int complexOrders = Build::lastSmallComplexOrder + 1;
    static constexpr int perDirection = 12 + 2 * complexOrders;
    static constexpr int slots = 2 * perDirection;

    static constexpr int index(bool inverse, SmallGroup group, int order)
    {
        const int groupStart[4] = {0, 6, 12, 12 + complexOrders};
        return (inverse ? perDirection : 0) + groupStart[static_cast<int>(group)] + order;
    }
};

/** The unscaled form of a kernel body run(src, dst, scale): scale 1, never applied. */
template <void (*run)(const float*, float*, float)>
void unscaledKernel(const float* src, float* dst)
{
    run(src, dst, 1.0f);
}

/** The kernel of a slot as a template instance, for the slots where a build
    holds a kernel without a name of its own (the SSE3 build's copies of the
    SSE4.1 kernels); every other slot holds a named kernel. */
template <typename Build, int index>
constexpr SimdFftSmallKernel smallKernelSlot()
{
    using Layout = SmallKernelLayout<Build>;
    constexpr bool inverse = index >= Layout::perDirection;
    constexpr int i = index % Layout::perDirection;
    // Orders 0 and 1 are their own inverse up to the factor N: both halves
    // hold the forward kernels there.
    if constexpr (i < 6)
    {
        if constexpr (i == 0)
            return {fftSmallRealO0, nullptr};
        else
            return {unscaledKernel<smallRealBody<Build, i, i >= 2 && inverse, false>>, nullptr};
    }
    else if constexpr (i < 12)
        return {nullptr, smallRealBody < Build, i - 6, i - 6 >= 2 && inverse, true > };
    else if constexpr (i < 12 + Layout::complexOrders)
    {
        constexpr int order = i - 12;
        if constexpr (order == 0)
            return {fftSmallComplexO0, nullptr};
        else
            return {unscaledKernel<smallComplexRun<Build, order, order >= 2 && inverse, false>>,
                    nullptr};
    }
    else
    {
        constexpr int order = i - 12 - Layout::complexOrders;
        return {nullptr, smallComplexRun < Build, order, order >= 2 && inverse, true > };
    }
}

extern const std::array<SimdFftSmallKernel, 52> simdFftSmallKernelsAvx;
extern const std::array<SimdFftSmallKernel, 48> simdFftSmallKernelsSse41;
extern const std::array<SimdFftSmallKernel, 48> simdFftSmallKernelsSse3;
} // namespace orvale::simd::fft

namespace orvale::simd::fft
{
/** The whole real transform of orders 0 to 4 by the build's real kernel. */
template <typename Build, bool inverse>
void smallRealTransform(const float* src, float* dst, const SimdFftSpec* spec)
{
    using Layout = SmallKernelLayout<Build>;
    const bool scaled = (inverse ? spec->scaleInverse : spec->scaleForward) != 0;
    const SimdFftSmallKernel& kernel = Build::smallKernel(
        Layout::index(inverse, scaled ? SmallGroup::realScaled : SmallGroup::real, spec->order));
    if (scaled)
        kernel.scaled(src, dst, spec->scaleFactor);
    else
        kernel.plain(src, dst);
}

/** The half-size complex transform of the orders below the radix path, src
    to dst (the inverse runs in place on dst). */
template <typename Build, bool inverse>
void smallComplexTransform(const float* src, float* dst, const SimdFftSpec* spec)
{
    using Layout = SmallKernelLayout<Build>;
    const bool scaled = (inverse ? spec->scaleInverse : spec->scaleForward) != 0;
    const SimdFftSmallKernel& kernel = Build::smallKernel(Layout::index(
        inverse, scaled ? SmallGroup::complexScaled : SmallGroup::complex, spec->order - 1));
    if (scaled)
        kernel.scaled(src, dst, spec->scaleFactor);
    else
        kernel.plain(src, dst);
}
} // namespace orvale::simd::fft
