#pragma once

// What the SIMD FFT tests share: the three builds as a table, a plan that owns
// the three buffers at exactly the queried sizes between guard zones, and
// double-precision references.

#include <EntryTables.h>
#include <OrvTest/GuardedArray.h>
#include <Simd/SimdFft.h>
#include <Simd/SimdStatus.h>

#include "FftBlockedRoutines.h"
#include "FftRealRoutines.h"
#include "FftReference.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace simdffttest
{
/** The four entries of one build and the orders it serves. */
struct Build
{
    const char* name;
    int (*query)(int, int, int, int*, int*, int*);
    int (*init)(SimdFftSpec**, int, int, int, void*, void*);
    int (*forward)(const float*, float*, const SimdFftSpec*, void*);
    int (*inverse)(const float*, float*, const SimdFftSpec*, void*);
    int firstOrder, lastOrder;
    int firstRadixOrder; ///< orders below run the small kernels
    int blockedFrom;     ///< orders from here run the blocked path
    orvale::simd::Build build;
};

/** A build's entries from its table (EntryTables.h), with the orders it serves. */
inline Build buildOf(orvale::simd::Build b, int firstRadixOrder, int blockedFrom)
{
    const orvale::simd::BuildEntries& e = orvale::simd::entriesOf(b);
    const char* name = orvale::simd::suffixOf(b);
    const int firstOrder = 0, lastOrder = 29;
    return {name,       e.fftQuerySizes, e.fftInit,       e.fftForward, e.fftInverse,
            firstOrder, lastOrder,       firstRadixOrder, blockedFrom,  b};
}

/** The three builds, whether or not the processor can run them. */
inline const std::vector<Build>& allBuilds()
{
    static const std::vector<Build> all = {
        buildOf(orvale::simd::Build::avx, 8, 20),
        buildOf(orvale::simd::Build::sse41, 7, 19),
        buildOf(orvale::simd::Build::sse3, 7, 18),
    };
    return all;
}

/** The builds this processor can run. */
inline const std::vector<Build>& builds()
{
    static const std::vector<Build> all = []
    {
        std::vector<Build> usable;
        for (const Build& build : allBuilds())
            if (orvale::simd::canRun(build.build))
                usable.push_back(build);
        return usable;
    }();
    return all;
}

/** A build by name, or null when the processor cannot run it. */
inline const Build* findBuild(const std::string& name)
{
    for (const Build& build : builds())
        if (name == build.name)
            return &build;
    return nullptr;
}

inline std::string buildName(const testing::TestParamInfo<Build>& info)
{
    return info.param.name;
}

/** The routines a build's set-up and entries call under their library
    names, and its vector copy beneath copyBytes (the AVX build's is the
    vector library's). */
struct RealRoutines
{
    float* (*sineTable)(int, float*);
    float* (*radixTwiddles)(int, const float*, int, float*);
    float* (*postTwiddles)(int, const float*, int, float*);
    float* (*preTwiddles)(int, const float*, int, float*);
    int (*postProcess)(float*, int, int, const float*);
    int (*preProcess)(const float*, float*, int, int, const float*);
    void* (*copyVector)(const void*, void*, int);
    int twoLevelFrom; ///< first real order of the two-level split tables
};

inline RealRoutines realRoutinesOf(const Build& build)
{
    switch (build.build)
    {
    case orvale::simd::Build::avx:
        return {buildSineTableAvx,        buildRadixTwiddlesAvx,
                buildRealPostTwiddlesAvx, buildRealPreTwiddlesAvx,
                fftRealPostProcessAvx,    fftRealPreProcessAvx,
                copyBytesVectorAvx,       19};
    case orvale::simd::Build::sse41:
        return {buildSineTableSse41,        buildRadixTwiddlesSse41,
                buildRealPostTwiddlesSse41, buildRealPreTwiddlesSse41,
                fftRealPostProcessSse41,    fftRealPreProcessSse41,
                copyBytesVectorSse41,       21};
    default:
        return {buildSineTableSse3,        buildRadixTwiddlesSse3,
                buildRealPostTwiddlesSse3, buildRealPreTwiddlesSse3,
                fftRealPostProcessSse3,    fftRealPreProcessSse3,
                copyBytesVectorSse3,       19};
    }
}

/** bytes usable bytes, zero at first, at offset past a 64-byte boundary,
    with guard zones of a known pattern on both sides. */
class GuardedBlock : public orvtest::GuardedBytes
{
public:
    GuardedBlock(size_t bytes, int offset = 0) : GuardedBytes(bytes, static_cast<size_t>(offset)) {}
    void* data() { return byteCount() == 0 ? nullptr : bytes(); }
    float* floats() { return reinterpret_cast<float*>(bytes()); }
};

/** A record of one build and order in guarded blocks of the queried sizes. */
struct Plan
{
    Plan(const Build& build, int order, int flag = fftScaleNone, int offset = 0)
        : build(build), order(order), n(1 << order)
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        queryStatus = build.query(order, flag, 1, &specBytes, &initBytes, &workBytes);
        spec = std::make_unique<GuardedBlock>(specBytes, offset);
        init = std::make_unique<GuardedBlock>(initBytes, offset);
        work = std::make_unique<GuardedBlock>(workBytes, offset);
        initStatus = build.init(&record, order, flag, 1, spec->data(), init->data());
    }
    bool guardsIntact() const
    {
        return spec->guardsIntact() && init->guardsIntact() && work->guardsIntact();
    }
    std::vector<float> forward(const std::vector<float>& x) const
    {
        std::vector<float> out(x.size());
        build.forward(x.data(), out.data(), record, work->data());
        return out;
    }
    std::vector<float> inverse(const std::vector<float>& packed) const
    {
        std::vector<float> out(packed.size());
        build.inverse(packed.data(), out.data(), record, work->data());
        return out;
    }

    const Build& build;
    int order, n;
    int queryStatus = 0, initStatus = 0;
    std::unique_ptr<GuardedBlock> spec, init, work;
    SimdFftSpec* record = nullptr;
};

/** The forward spectrum of x in double precision, packed: the direct DFT for
    small sizes, FFTW's double transform above. */
inline std::vector<double> referenceForward(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> in(x.begin(), x.end());
    if (n == 1)
        return in;
    if (n <= 512)
        return fftreference::pack(fftreference::directDft(in));
    std::vector<fftw_complex> out(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> packed(static_cast<size_t>(n));
    packed[0] = out[0][0];
    packed[1] = out[n / 2][0];
    for (int k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = out[k][0];
        packed[2 * k + 1] = out[k][1];
    }
    return packed;
}

/** The unnormalised inverse of a packed spectrum in double precision (N times
    the signal), by FFTW's double transform. */
inline std::vector<double> referenceInverse(const std::vector<float>& packed)
{
    const int n = static_cast<int>(packed.size());
    if (n == 1)
        return {packed[0]};
    std::vector<fftw_complex> in(static_cast<size_t>(n / 2 + 1));
    in[0][0] = packed[0];
    in[0][1] = 0.0;
    in[n / 2][0] = packed[1];
    in[n / 2][1] = 0.0;
    for (int k = 1; k < n / 2; ++k)
    {
        in[k][0] = packed[2 * k];
        in[k][1] = packed[2 * k + 1];
    }
    std::vector<double> out(static_cast<size_t>(n));
    fftw_plan plan = fftw_plan_dft_c2r_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
}

/** The complex DFT of the interleaved values of z in double precision
    (FFTW), forward or with the inverse sign, unscaled, interleaved. */
inline std::vector<double> complexDft(const std::vector<float>& z, bool inverse)
{
    const int n = static_cast<int>(z.size() / 2);
    std::vector<fftw_complex> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t)
    {
        in[t][0] = z[2 * t];
        in[t][1] = z[2 * t + 1];
    }
    fftw_plan plan = fftw_plan_dft_1d(n, in.data(), out.data(),
                                      inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> result(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
    {
        result[2 * k] = out[k][0];
        result[2 * k + 1] = out[k][1];
    }
    return result;
}

/** rev(bits, v): the low bits of v in reverse order, by definition. */
inline int64_t reverseBits(int64_t v, int bits)
{
    int64_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
}

/** rev(K, t) applied to the n = 2^K interleaved complex values of z. */
inline std::vector<float> bitReversed(const std::vector<float>& z, int bits)
{
    std::vector<float> out(z.size());
    const int64_t n = int64_t(1) << bits;
    for (int64_t t = 0; t < n; ++t)
    {
        const int64_t r = reverseBits(t, bits);
        out[2 * t] = z[2 * r];
        out[2 * t + 1] = z[2 * r + 1];
    }
    return out;
}

/** The accuracy bound of a transform of this order: 4 x 2^-24 x order
    (at least one), relative. */
inline double accuracyBound(int order)
{
    return 4.0 * (order > 1 ? order : 1) / 16777216.0;
}

inline bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace simdffttest
