#include "RealFft.h"

#include <cmath>

namespace
{
// The complex core works on the n/2 values in bit-reversed order and runs its
// stages from the smallest span to the largest. In that arrangement every
// butterfly of a block shares one twiddle tau, and for block b of a stage with
// B blocks tau is e^(2 pi i bitrev_B(b) / (4B)): exactly entry b of the
// bit-reversed twiddle table, whatever the size the table was built for. A
// table built for a larger n therefore serves every smaller n as well.
//
// Radix-4 butterfly over the values x0..x3 at stride s floats:
//   y0 = x0 + x1 + x2 + x3
//   y1 = tau   (x0 - x1 + i (x2 - x3))
//   y2 = tau^2 (x0 + x1 - x2 - x3)
//   y3 = tau^3 (x0 - x1 - i (x2 - x3))
struct Twiddles
{
    float w1r, w1i, w2r, w2i, w3r, w3i;
};

/** One complex value. */
struct Pair
{
    float re, im;
};

inline Pair pairAt(const float* a)
{
    return {a[0], a[1]};
}

/** The four results of a butterfly. */
struct Quad
{
    Pair y0, y1, y2, y3;
};

// The butterfly on values at hand. Taking and giving values rather than memory lets the
// same arithmetic serve interleaved arrays, split arrays and pairs just gathered.
inline Quad butterfly4(Pair x0, Pair x1, Pair x2, Pair x3, const Twiddles& t)
{
    const float t0r = x0.re + x1.re, t0i = x0.im + x1.im;
    const float t1r = x0.re - x1.re, t1i = x0.im - x1.im;
    const float t2r = x2.re + x3.re, t2i = x2.im + x3.im;
    const float t3r = x2.re - x3.re, t3i = x2.im - x3.im;

    const float it3r = -t3i, it3i = t3r; // i * t3

    const float ur = t0r - t2r, ui = t0i - t2i;
    const float vr = t1r + it3r, vi = t1i + it3i;
    const float xr = t1r - it3r, xi = t1i - it3i;
    return {{t0r + t2r, t0i + t2i},
            {t.w1r * vr - t.w1i * vi, t.w1r * vi + t.w1i * vr},
            {t.w2r * ur - t.w2i * ui, t.w2r * ui + t.w2i * ur},
            {t.w3r * xr - t.w3i * xi, t.w3r * xi + t.w3i * xr}};
}

inline Quad butterfly4NoTwiddle(Pair x0, Pair x1, Pair x2, Pair x3)
{
    const float t0r = x0.re + x1.re, t0i = x0.im + x1.im;
    const float t1r = x0.re - x1.re, t1i = x0.im - x1.im;
    const float t2r = x2.re + x3.re, t2i = x2.im + x3.im;
    const float t3r = x2.re - x3.re, t3i = x2.im - x3.im;
    const float it3r = -t3i, it3i = t3r;
    return {{t0r + t2r, t0i + t2i},
            {t1r + it3r, t1i + it3i},
            {t0r - t2r, t0i - t2i},
            {t1r - it3r, t1i - it3i}};
}

inline void store(float* a, Pair y)
{
    a[0] = y.re;
    a[1] = y.im;
}

inline void store(float* a, int s, const Quad& y)
{
    store(a, y.y0);
    store(a + s, y.y1);
    store(a + 2 * s, y.y2);
    store(a + 3 * s, y.y3);
}

inline void butterfly4(float* a, int s, const Twiddles& t)
{
    store(a, s, butterfly4(pairAt(a), pairAt(a + s), pairAt(a + 2 * s), pairAt(a + 3 * s), t));
}

inline void butterfly4NoTwiddle(float* a, int s)
{
    store(a, s,
          butterfly4NoTwiddle(pairAt(a), pairAt(a + s), pairAt(a + 2 * s), pairAt(a + 3 * s)));
}

// tau^3 from tau and tau^2 for a unit tau: cos 3x = cos x - 2 sin 2x sin x and
// sin 3x = 2 sin 2x cos x - sin x; four products instead of a full multiply.
inline void setCube(Twiddles& t)
{
    t.w3r = t.w1r - 2.0f * t.w2i * t.w1i;
    t.w3i = 2.0f * t.w2i * t.w1r - t.w1i;
}

// One radix-4 stage of span l floats (l/2 complex values) over n floats. The
// blocks go in pairs: with T the table, block 2p takes tau = T[2p] and
// tau^2 = T[p]; block 2p+1 takes tau = T[2p+1] and tau^2 = i T[p].
void radix4Stage(int n, int l, float* a, const float* w)
{
    const int block = 4 * l;
    const int pairs = n / (2 * block);
    for (int p = 0; p < pairs; ++p)
    {
        float* first = a + 2 * p * block;
        float* second = first + block;
        const float sqr = w[2 * p], sqi = w[2 * p + 1];

        if (p == 0)
        {
            for (int k = 0; k < l; k += 2)
                butterfly4NoTwiddle(first + k, l);
        }
        else
        {
            Twiddles t{w[4 * p], w[4 * p + 1], sqr, sqi, 0.0f, 0.0f};
            setCube(t);
            for (int k = 0; k < l; k += 2)
                butterfly4(first + k, l, t);
        }

        Twiddles t{w[4 * p + 2], w[4 * p + 3], -sqi, sqr, 0.0f, 0.0f};
        setCube(t);
        for (int k = 0; k < l; k += 2)
            butterfly4(second + k, l, t);
    }
}

void complexCore(int n, float* a, const float* w)
{
    int l = 2;
    if (n > 8)
    {
        radix4Stage(n, l, a, w);
        l = 8;
        while (4 * l < n)
        {
            radix4Stage(n, l, a, w);
            l *= 4;
        }
    }

    // The last stage: radix 4 without twiddles when it covers the array, else radix 2.
    if (4 * l == n)
    {
        for (int k = 0; k < l; k += 2)
            butterfly4NoTwiddle(a + k, l);
    }
    else
    {
        for (int k = 0; k < l; k += 2)
        {
            const float xr = a[k] - a[k + l], xi = a[k + 1] - a[k + l + 1];
            a[k] += a[k + l];
            a[k + 1] += a[k + l + 1];
            a[k + l] = xr;
            a[k + l + 1] = xi;
        }
    }
}

int log2Of(int powerOfTwo)
{
    int bits = 0;
    while ((1 << bits) < powerOfTwo)
        ++bits;
    return bits;
}

inline void swapComplex(float* a, int i, int j)
{
    const float r = a[2 * i], m = a[2 * i + 1];
    a[2 * i] = a[2 * j];
    a[2 * i + 1] = a[2 * j + 1];
    a[2 * j] = r;
    a[2 * j + 1] = m;
}
} // namespace

void bitReversePermute(int n, int* offsets, float* a)
{
    const int values = n / 2;
    if (values <= 2)
        return;

    // Split the index bits into a high half, an optional middle bit and a low
    // half; reversing swaps and reverses the halves and keeps the middle bit,
    // so one table of sqrt-size reversals covers every index.
    const int bits = log2Of(values);
    const int half = bits / 2;
    const int size = 1 << half;
    const int middle = bits & 1;

    offsets[0] = 0;
    for (int len = 1; len < size; len *= 2)
    {
        for (int x = 0; x < len; ++x)
        {
            offsets[x + len] = 2 * offsets[x] + 1;
            offsets[x] *= 2;
        }
    }

    const int highStride = size << middle;
    for (int hi = 0; hi < size; ++hi)
    {
        for (int mid = 0; mid <= middle; ++mid)
        {
            const int base = hi * highStride + mid * size;
            const int reversedBase = mid * size + offsets[hi];
            for (int lo = 0; lo < size; ++lo)
            {
                const int i = base + lo;
                const int j = offsets[lo] * highStride + reversedBase;
                if (i < j)
                    swapComplex(a, i, j);
            }
        }
    }
}

void makeFftTwiddles(int nw, int* workIndex, float* w)
{
    workIndex[0] = nw;
    workIndex[1] = 1;
    if (nw <= 2)
        return;

    const int nwh = nw / 2;
    const float delta = std::atan(1.0f) / static_cast<float>(nwh);
    w[0] = 1.0f;
    w[1] = 0.0f;
    w[nwh] = std::cos(delta * static_cast<float>(nwh));
    w[nwh + 1] = w[nwh];
    if (nwh > 2)
    {
        for (int j = 2; j < nwh; j += 2)
        {
            const float x = std::cos(delta * static_cast<float>(j));
            const float y = std::sin(delta * static_cast<float>(j));
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }
        bitReversePermute(nw, workIndex + 2, w);
    }
}

void makeFftCosTable(int nc, int* workIndex, float* c)
{
    workIndex[1] = nc;
    if (nc <= 1)
        return;

    const int nch = nc / 2;
    const float delta = std::atan(1.0f) / static_cast<float>(nch);
    c[0] = std::cos(delta * static_cast<float>(nch));
    c[nch] = 0.5f * c[0];
    for (int j = 1; j < nch; ++j)
    {
        c[j] = 0.5f * std::cos(delta * static_cast<float>(j));
        c[nc - j] = 0.5f * std::sin(delta * static_cast<float>(j));
    }
}

void complexFftForwardCore(int n, float* a, const float* w)
{
    complexCore(n, a, w);
}

void complexFftBackwardCore(int n, float* a, const float* w)
{
    // The backward split step hands over the conjugate of the half-length
    // spectrum, so conj(forward(v)), which is the backward transform of
    // conj(v), returns the interleaved samples.
    complexCore(n, a, w);
    for (int i = 1; i < n; i += 2)
        a[i] = -a[i];
}

void realFftSplitForward(int n, float* a, int nc, const float* c)
{
    // A table built for a larger n is read with a stride.
    const int stride = 4 * nc / n;
    for (int k = 1, kk = stride; k < n / 4; ++k, kk += stride)
    {
        const int j = 2 * k;
        const int jm = n - j;
        const float wkr = 0.5f - c[nc - kk];
        const float wki = c[kk];
        const float xr = a[j] - a[jm];
        const float xi = a[j + 1] + a[jm + 1];
        const float yr = wkr * xr - wki * xi;
        const float yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] = yi - a[j + 1];
        a[jm] += yr;
        a[jm + 1] = yi - a[jm + 1];
    }
}

void realFftSplitBackward(int n, float* a, int nc, const float* c)
{
    a[1] = -a[1];
    const int stride = 4 * nc / n;
    for (int k = 1, kk = stride; k < n / 4; ++k, kk += stride)
    {
        const int j = 2 * k;
        const int jm = n - j;
        const float wkr = 0.5f - c[nc - kk];
        const float wki = c[kk];
        const float xr = a[j] - a[jm];
        const float xi = a[j + 1] + a[jm + 1];
        const float yr = wkr * xr - wki * xi;
        const float yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[jm] += yr;
        a[jm + 1] -= yi;
    }
    a[n / 2 + 1] = -a[n / 2 + 1];
}

void fillBitReversedIndices(int values, int* indices)
{
    const int bits = log2Of(values);
    for (int j = 0; j < values; ++j)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((j >> b) & 1) << (bits - 1 - b);
        indices[j] = reversed;
    }
}

namespace
{
// The table check every transform starts with: builds whatever is missing for n.
void ensureTables(int n, int* workIndex, float* trigTable)
{
    if (4 * workIndex[0] < n)
        makeFftTwiddles(n / 4, workIndex, trigTable);
    if (4 * workIndex[1] < n)
        makeFftCosTable(n / 4, workIndex, trigTable + workIndex[0]);
}

// The split step and the DC and Nyquist values: the forward transform after the core.
void finishForward(int n, float* a, const int* workIndex, const float* trigTable)
{
    if (n > 4)
        realFftSplitForward(n, a, workIndex[1], trigTable + workIndex[0]);
    const float nyquist = a[0] - a[1];
    a[0] += a[1];
    a[1] = nyquist;
    a[n / 2 + 1] = -a[n / 2 + 1];
}

// Where the first stage takes input pair k from: windowed, plain, or zero-padded.
struct WindowedPairs
{
    const float* in;
    const float* window;
    Pair operator()(int k) const
    {
        return {window[2 * k] * in[2 * k], window[2 * k + 1] * in[2 * k + 1]};
    }
};

struct PlainPairs
{
    const float* in;
    Pair operator()(int k) const { return {in[2 * k], in[2 * k + 1]}; }
};

struct PaddedPairs
{
    const float* in;
    const float* window; // null: no window
    int inputFloats;
    Pair operator()(int k) const
    {
        const int i = 2 * k;
        if (i >= inputFloats)
            return {0.0f, 0.0f};
        if (window == nullptr)
            return {in[i], in[i + 1]};
        return {window[i] * in[i], window[i + 1] * in[i + 1]};
    }
};

// The forward transform of n > 8 floats on split arrays: the n/2 complex values of the
// core live as re[] and im[] in the work area, so that every stage after the first runs
// its butterflies on contiguous real parts and contiguous imaginary parts, which the
// compiler can take several at a time. The arithmetic is that of the in-place transform,
// value for value; only where the values are kept differs.
//
// "#pragma GCC ivdep" marks the loops whose iterations touch disjoint values (the four
// legs of a run never overlap): the compiler cannot prove it for a span known only at
// run time, and the overlap checks it would need are too many for it to vectorise.
class SplitForward
{
public:
    SplitForward(int n, float* work) : m(n / 2), re(work), im(work + n / 2) {}

    // The first radix-4 stage (span 1) on pairs gathered from the input. Block b holds, in
    // bit-reversed order, the pairs r, r + n/4, r + n/8 and r + 3n/8 with r the reversal of
    // 4b; they go through the block's butterfly, with the twiddles radix4Stage gives it,
    // straight from the input.
    template <typename Pairs>
    void gatheredFirstStage(const int* bitReversed, const float* w, Pairs pairs)
    {
        const int quarter = m / 4;
        auto butterflyOf = [&](int b, const Twiddles* t)
        {
            const int r = bitReversed[4 * b];
            const Pair x0 = pairs(r), x1 = pairs(r + 2 * quarter), x2 = pairs(r + quarter),
                       x3 = pairs(r + 3 * quarter);
            store(4 * b, 1,
                  t == nullptr ? butterfly4NoTwiddle(x0, x1, x2, x3)
                               : butterfly4(x0, x1, x2, x3, *t));
        };
        for (int p = 0; p < quarter / 2; ++p)
        {
            const float sqr = w[2 * p], sqi = w[2 * p + 1];
            if (p == 0)
            {
                butterflyOf(0, nullptr);
            }
            else
            {
                Twiddles t{w[4 * p], w[4 * p + 1], sqr, sqi, 0.0f, 0.0f};
                setCube(t);
                butterflyOf(2 * p, &t);
            }
            Twiddles t{w[4 * p + 2], w[4 * p + 3], -sqi, sqr, 0.0f, 0.0f};
            setCube(t);
            butterflyOf(2 * p + 1, &t);
        }
    }

    // The stages after the first, as complexCore runs them (spans counted in complex
    // values here).
    void laterStages(const float* w)
    {
        int s = 4;
        while (4 * s < m)
        {
            radix4Stage(s, w);
            s *= 4;
        }
        if (4 * s == m)
        {
#pragma GCC ivdep
            for (int k = 0; k < s; ++k)
                store(k, s, butterfly4NoTwiddle(at(k), at(k + s), at(k + 2 * s), at(k + 3 * s)));
        }
        else
        {
            for (int k = 0; k < s; ++k)
            {
                const float xr = re[k] - re[k + s], xi = im[k] - im[k + s];
                re[k] += re[k + s];
                im[k] += im[k + s];
                re[k + s] = xr;
                im[k + s] = xi;
            }
        }
    }

    // realFftSplitForward and the DC and Nyquist values, from the split arrays into the
    // packed spectrum a (n floats).
    void finish(float* a, int nc, const float* c) const
    {
        const int n = 2 * m;
        const int stride = 4 * nc / n;
        // (yr, yi) of bin k below n/4 and its mirror m - k, as realFftSplitForward forms them.
        auto rotated = [&](int k, int kk, float& yr, float& yi)
        {
            const float wkr = 0.5f - c[nc - kk];
            const float wki = c[kk];
            const float xr = re[k] - re[m - k];
            const float xi = im[k] + im[m - k];
            yr = wkr * xr - wki * xi;
            yi = wkr * xi + wki * xr;
        };
        if (stride == 1)
        {
            // A table built for this very n, the usual case. Each half of the spectrum gets
            // a loop of its own that writes upwards, which the compiler can vectorise; the
            // upper half forms its (yr, yi) once more, from the same values in the same
            // order, instead of storing them.
#pragma GCC ivdep
            for (int k = 1; k < n / 4; ++k)
            {
                float yr, yi;
                rotated(k, k, yr, yi);
                a[2 * k] = re[k] - yr;
                a[2 * k + 1] = yi - im[k];
            }
#pragma GCC ivdep
            for (int mirror = m / 2 + 1; mirror < m; ++mirror)
            {
                float yr, yi;
                rotated(m - mirror, m - mirror, yr, yi);
                a[2 * mirror] = re[mirror] + yr;
                a[2 * mirror + 1] = yi - im[mirror];
            }
        }
        else
        {
            for (int k = 1, kk = stride; k < n / 4; ++k, kk += stride)
            {
                float yr, yi;
                rotated(k, kk, yr, yi);
                a[2 * k] = re[k] - yr;
                a[2 * k + 1] = yi - im[k];
                a[n - 2 * k] = re[m - k] + yr;
                a[n - 2 * k + 1] = yi - im[m - k];
            }
        }
        a[0] = re[0] + im[0];
        a[1] = re[0] - im[0];
        a[n / 2] = re[m / 2];
        a[n / 2 + 1] = -im[m / 2];
    }

private:
    Pair at(int i) const
    {
        return {re[i], im[i]};
    }

    void store(int i, int s, const Quad& y)
    {
        re[i] = y.y0.re;
        im[i] = y.y0.im;
        re[i + s] = y.y1.re;
        im[i + s] = y.y1.im;
        re[i + 2 * s] = y.y2.re;
        im[i + 2 * s] = y.y2.im;
        re[i + 3 * s] = y.y3.re;
        im[i + 3 * s] = y.y3.im;
    }

    // radix4Stage over the split arrays, span s complex values.
    void radix4Stage(int s, const float* w)
    {
        const int block = 4 * s;
        const int pairs = m / (2 * block);
        for (int p = 0; p < pairs; ++p)
        {
            const int first = 2 * p * block;
            const int second = first + block;
            const float sqr = w[2 * p], sqi = w[2 * p + 1];
            if (p == 0)
            {
#pragma GCC ivdep
                for (int k = first; k < first + s; ++k)
                    store(k, s,
                          butterfly4NoTwiddle(at(k), at(k + s), at(k + 2 * s), at(k + 3 * s)));
            }
            else
            {
                Twiddles t{w[4 * p], w[4 * p + 1], sqr, sqi, 0.0f, 0.0f};
                setCube(t);
#pragma GCC ivdep
                for (int k = first; k < first + s; ++k)
                    store(k, s, butterfly4(at(k), at(k + s), at(k + 2 * s), at(k + 3 * s), t));
            }
            Twiddles t{w[4 * p + 2], w[4 * p + 3], -sqi, sqr, 0.0f, 0.0f};
            setCube(t);
#pragma GCC ivdep
            for (int k = second; k < second + s; ++k)
                store(k, s, butterfly4(at(k), at(k + s), at(k + 2 * s), at(k + 3 * s), t));
        }
    }

    int m;
    float* re;
    float* im;
};
} // namespace

void realFftForwardWindowed(int n, const float* in, const float* window, int inputFloats,
                            const int* bitReversed, float* a, float* work, int* workIndex,
                            float* trigTable)
{
    ensureTables(n, workIndex, trigTable);
    const PaddedPairs padded{in, window, inputFloats};
    if (n <= 8)
    {
        for (int j = 0; j < n / 2; ++j)
        {
            const Pair x = padded(j);
            a[2 * bitReversed[j]] = x.re;
            a[2 * bitReversed[j] + 1] = x.im;
        }
        complexCore(n, a, trigTable);
        finishForward(n, a, workIndex, trigTable);
        return;
    }

    SplitForward split(n, work);
    if (inputFloats < n)
        split.gatheredFirstStage(bitReversed, trigTable, padded);
    else if (window != nullptr)
        split.gatheredFirstStage(bitReversed, trigTable, WindowedPairs{in, window});
    else
        split.gatheredFirstStage(bitReversed, trigTable, PlainPairs{in});
    split.laterStages(trigTable);
    split.finish(a, workIndex[1], trigTable + workIndex[0]);
}

void realFft(int n, int direction, float* a, int* workIndex, float* trigTable)
{
    ensureTables(n, workIndex, trigTable);
    if (direction >= 0)
    {
        if (n > 4)
            bitReversePermute(n, workIndex + 2, a);
        complexCore(n, a, trigTable);
        finishForward(n, a, workIndex, trigTable);
    }
    else
    {
        const int nc = workIndex[1];
        const float* cosTable = trigTable + workIndex[0];
        a[n / 2 + 1] = -a[n / 2 + 1];
        a[1] = 0.5f * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4)
        {
            realFftSplitBackward(n, a, nc, cosTable);
            bitReversePermute(n, workIndex + 2, a);
            complexFftBackwardCore(n, a, trigTable);
        }
        else
        {
            // Two points: the butterfly is its own inverse up to the factor 2.
            complexFftForwardCore(n, a, trigTable);
        }
    }
}
