#pragma once

#include <cstddef>
#include <cstdint>

/** The set-up record of the SIMD real FFT and the sizes built around it.

    The record sits at the first 32-byte boundary of the caller's spec memory:
    a header of kSimdFftHeaderBytes, then the tables, each starting where the
    previous one's builder returned. The header size is fixed because the sizes
    the query reports are built on it. Every build uses this one layout; a
    record holds tables for the build that made it only.

    The helpers here are static: each build's translation unit keeps its own
    copy, so no code compiled for a wider instruction set can be shared.
*/

/** Header of a record; whatever a path does not use stays zero. */
struct SimdFftSpec
{
    int32_t identity;     ///< kSimdFftSpecId once set-up has finished, else 0
    int32_t order;        ///< m, N = 2^m
    int32_t scaleForward; ///< 1 when the forward result is scaled
    int32_t scaleInverse; ///< 1 when the inverse result is scaled
    float scaleFactor;    ///< 1/N (flags 1, 2), 1/sqrt(N) (flag 4), 0 (flag 8)
    int32_t hint;         ///< the caller's hint, kept and never read
    int32_t workBytes;    ///< work buffer bytes a transform needs; 0 for none
    int32_t reserved;
    const int32_t* bitReverseTable; ///< radix path: directly behind the header
    const float* radixTwiddles;     ///< stage twiddles of the half-size transform
    const float* realPostTwiddles;  ///< forward split step
    const float* realPreTwiddles;   ///< inverse merge step
    const float* levelTwiddles[3];  ///< blocked path only
};

namespace orvale::simd::fft
{
constexpr int kSimdFftSpecId = 6;
constexpr int kSimdFftHeaderBytes = 136;
static_assert(sizeof(SimdFftSpec) <= kSimdFftHeaderBytes, "the sizes are built on 136 bytes");

/** v rounded up to a multiple of 32. */
static constexpr int64_t roundUp32(int64_t v)
{
    return (v + 31) & ~int64_t(31);
}

/** p rounded up to the next 32-byte boundary. */
template <typename T>
static T* alignUp32(T* p)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<T*>((address + 31) & ~std::uintptr_t(31));
}

/** Bytes of one split or merge twiddle table of real order m: N/4 pairs, or
    1024 fine and N/4096 coarse pairs in the two-level form. */
static constexpr int64_t splitTableBytes(int m, int twoLevelFrom)
{
    const int64_t n = int64_t(1) << m;
    return m >= twoLevelFrom ? roundUp32(8 * (1024 + n / 4096)) : roundUp32(2 * n);
}

struct FftSizes
{
    int specBytes, initBytes, workBytes;
};

/** Sizes of the small orders: the header alone for the real kernels of
    orders 0 to 4, the split and merge tables above; no init or work buffer. */
static constexpr FftSizes smallOrderSizes(int m, int twoLevelFrom)
{
    if (m <= 4)
        return {168, 0, 0};
    return {int(2 * splitTableBytes(m, twoLevelFrom) + 192), 0, 0};
}

/** Sizes of the radix path of real order m (complex order m-1, M = N/2 points):
    bit-reversal table of M/4 + 1 ints, radix twiddles reserved at 8M bytes,
    the two split tables; the sine table of N/4 + 1 floats in the init buffer
    above order 10. The 192 bytes cover the header, the record's own alignment
    and the alignment of the table starts; the trailing 32 bytes of init and
    work pay for rounding the caller's pointers up. */
static constexpr FftSizes radixPathSizes(int m, int twoLevelFrom)
{
    const int64_t n = int64_t(1) << m;
    const int64_t half = n / 2;
    const int64_t spec =
        roundUp32(8 * half + 8) + roundUp32(half + 4) + 2 * splitTableBytes(m, twoLevelFrom) + 192;
    const int64_t init = m > 10 ? roundUp32(n + 4) + 32 : 0;
    const int64_t work = roundUp32(8 * half) + 32;
    return {int(spec), int(init), int(work)};
}
/** Sizes of the blocked path of real order m around its own share (spec,
    init, work of the complex order m-1): the two split tables, the header
    and its alignment, the sine table in the init buffer and the rounding of
    the caller's init and work pointers. */
static constexpr FftSizes blockedPathSizes(int m, int twoLevelFrom, FftSizes blocked)
{
    const int64_t n = int64_t(1) << m;
    const int64_t spec = blocked.specBytes + 2 * splitTableBytes(m, twoLevelFrom) + 192;
    const int64_t init = blocked.initBytes + roundUp32(n + 4) + 32;
    const int64_t work = blocked.workBytes > 0 ? blocked.workBytes + 32 : 0;
    return {int(spec), int(init), int(work)};
}
} // namespace orvale::simd::fft
