// The portable set: plain single-precision loops, one operation at a time in a
// fixed order, so its results are the reference the SIMD levels reproduce
// within rounding. Sums run from index 0 upwards, starting from 0.0.

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/CorvfFFT.h"
#include "VectorFft/VectorOps.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;

// Start values of the searches, kept for an empty or all-NaN input.
constexpr float searchFloor = -1e37f;
constexpr float searchCeiling = 1e37f;

// The vector library's allocations only need the alignment of a float at this
// level; the SIMD levels ask for more.
constexpr int portableAlignment = 8;

float* allocFloats(int n)
{
    if (n < 0)
        throw std::bad_array_new_length();
    return static_cast<float*>(
        allocateAligned(static_cast<size_t>(n) * sizeof(float), portableAlignment));
}

void freeFloats(float** p)
{
    if (p == nullptr)
        return;
    if (*p != nullptr)
        freeAligned(*p);
    *p = nullptr;
}

void zero(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = 0.0f;
}

// Both searches start from the first element that is not NaN, so infinities
// and magnitudes beyond the start values are found and NaN never wins; the
// first occurrence of the extreme wins. An empty or all-NaN input keeps the
// start value and index 0.
int firstNumber(const float* x, int n)
{
    int i = 0;
    while (i < n && std::isnan(x[i]))
        ++i;
    return i;
}

// The one search both directions share: better(a, b) is true when a beats b;
// none is the value kept when there is no number to start from.
template <typename Better>
void searchWithIndex(const float* x, float* result, int* index, int n, float none, Better better)
{
    float best = none;
    int bestIndex = 0;
    const int first = firstNumber(x, n);
    if (first < n)
    {
        best = x[first];
        bestIndex = first;
        for (int i = first + 1; i < n; ++i)
        {
            if (better(x[i], best))
            {
                best = x[i];
                bestIndex = i;
            }
        }
    }
    *result = best;
    *index = bestIndex;
}

void maxWithIndex(const float* x, float* max, int* index, int n)
{
    searchWithIndex(x, max, index, n, searchFloor, [](float a, float b) { return a > b; });
}

void minWithIndex(const float* x, float* min, int* index, int n)
{
    searchWithIndex(x, min, index, n, searchCeiling, [](float a, float b) { return a < b; });
}

float sum(const float* x, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s = s + x[i];
    return s;
}

float sumOfSquares(const float* x, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s = s + x[i] * x[i];
    return s;
}

// A negative count is treated as an empty array: the mean and the RMS become
// 0/0 = NaN and the standard deviation's empty sum is divided by -1.
float countAsFloat(int n)
{
    return n > 0 ? static_cast<float>(n) : 0.0f;
}
float countLessOneAsFloat(int n)
{
    return n > 0 ? static_cast<float>(n - 1) : -1.0f;
}

void mean(const float* x, float* out, int n)
{
    *out = sum(x, n) / countAsFloat(n);
}

void stdDev(const float* x, float* out, int n)
{
    const float m = sum(x, n) / countAsFloat(n);
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float d = x[i] - m;
        s = s + d * d;
    }
    *out = std::sqrt(s / countLessOneAsFloat(n));
}

void rms(const float* x, float* out, int n)
{
    *out = std::sqrt(sumOfSquares(x, n) / countAsFloat(n));
}

void maxInPlace(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = dst[i] > src[i] ? dst[i] : src[i];
}

void addInPlace(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] + dst[i];
}

void addScalar(float* x, float c, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = c + x[i];
}

void subInPlace(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = dst[i] - src[i];
}

void mulInPlace(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * dst[i];
}

void mulScalar(float* x, float c, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = c * x[i];
}

void divInPlace(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = dst[i] / src[i];
}

void multiplyAccumulate(float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i] + dst[i];
}

// Works on the bits so that NaN and -0.0 lose their sign too.
void absInPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        bits &= 0x7fffffffu;
        std::memcpy(&x[i], &bits, sizeof bits);
    }
}

void expInPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::exp(x[i]);
}

void sqrtInPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::sqrt(x[i]);
}

void logFloored(float* x, float floor, float replacement, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::log(floor > x[i] ? replacement : x[i]);
}

void dot(const float* a, const float* b, float* out, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s = s + a[i] * b[i];
    *out = s;
}

void replaceBelow(float* x, float level, float value, int n)
{
    for (int i = 0; i < n; ++i)
        if (level > x[i])
            x[i] = value;
}

void replaceAbove(float* x, float level, float value, int n)
{
    for (int i = 0; i < n; ++i)
        if (level < x[i])
            x[i] = value;
}

void splitToPacked(float* packed, const float* re, const float* im, int n)
{
    if (n < 2)
        return;
    const int half = n / 2;
    packed[0] = re[0];
    packed[1] = re[half];
    for (int k = 1; k < half; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
}

void packedToSplit(float* re, float* im, const float* packed, int n)
{
    if (n < 2)
        return;
    const int half = n / 2;
    re[0] = packed[0];
    re[half] = packed[1];
    for (int k = 1; k < half; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
}

// Follows the installed level through the table; split into pieces whose float
// count still fits the table's int count.
void complexAddInPlace(float* dst, const float* src, int nComplex)
{
    constexpr int maxPiece = INT_MAX / 2;
    while (nComplex > 0)
    {
        const int piece = nComplex < maxPiece ? nComplex : maxPiece;
        vectorOps().vecAddInPlace(dst, src, 2 * piece);
        dst += 2 * piece;
        src += 2 * piece;
        nComplex -= piece;
    }
}

void mulPackedSpectra(float* dst, const float* src, int nBins)
{
    if (nBins <= 0)
        return;
    dst[0] = dst[0] * src[0];
    dst[1] = dst[1] * src[1];
    for (int k = 1; k < nBins; ++k)
    {
        const float dr = dst[2 * k], di = dst[2 * k + 1];
        const float sr = src[2 * k], si = src[2 * k + 1];
        dst[2 * k] = dr * sr - di * si;
        dst[2 * k + 1] = dr * si + sr * di;
    }
}

void noOp() {}

// The DC value is real, so its phase is 0 or pi by its sign. out may be the
// packed array itself: out[k] lies at or below the floats bin k is read from.
void phase(float* out, const float* packed, int nBins)
{
    if (nBins <= 0)
        return;
    out[0] = std::atan2(0.0f, packed[0]);
    for (int k = 1; k < nBins; ++k)
        out[k] = std::atan2(packed[2 * k + 1], packed[2 * k]);
}

void complexMulAdd(float* dst, const float* a, const float* b, int nBins)
{
    if (nBins <= 0)
        return;
    dst[0] = dst[0] + a[0] * b[0];
    dst[1] = dst[1] + a[1] * b[1];
    for (int k = 1; k < nBins; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] = dst[2 * k] + (ar * br - ai * bi);
        dst[2 * k + 1] = dst[2 * k + 1] + (ar * bi + ai * br);
    }
}

// out may be the packed array itself (see phase). The Nyquist value has no
// slot of its own in the output.
void magnitude(float* out, const float* packed, int nBins)
{
    if (nBins <= 0)
        return;
    out[0] = std::fabs(packed[0]);
    for (int k = 1; k < nBins; ++k)
    {
        const float re = packed[2 * k], im = packed[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im);
    }
}

void conjugate(float* packed, int nFloats)
{
    for (int k = 1; k < nFloats / 2; ++k)
        packed[2 * k + 1] = -packed[2 * k + 1];
}

// Shifts by whole turns: floor((x + pi) / -2pi) counts the turns to add.
void wrapPhase(float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float y = in[i] + pi;
        out[i] = std::floor(y * -inverseTwoPi) * twoPi + y + pi;
    }
}

// Reads x[i] once, so an output may even be x itself.
void sinCos(float* sinOut, float* cosOut, const float* x, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        sinOut[i] = std::sin(v);
        cosOut[i] = std::cos(v);
    }
}
} // namespace

int installGenericVectorOps(VectorOpTable& table)
{
    table.vecAlloc = allocFloats;
    table.vecFree = freeFloats;
    table.vecZero = zero;
    table.vecMaxWithIndex = maxWithIndex;
    table.vecMinWithIndex = minWithIndex;
    table.vecMean = mean;
    table.vecStdDev = stdDev;
    table.vecRms = rms;
    table.vecMaxInPlace = maxInPlace;
    table.vecAddInPlace = addInPlace;
    table.vecAddScalar = addScalar;
    table.vecSubInPlace = subInPlace;
    table.vecMulInPlace = mulInPlace;
    table.vecMulScalar = mulScalar;
    table.vecDivInPlace = divInPlace;
    table.vecMultiplyAccumulate = multiplyAccumulate;
    table.vecAbsInPlace = absInPlace;
    table.vecExpInPlace = expInPlace;
    table.vecSqrtInPlace = sqrtInPlace;
    table.vecLogFloored = logFloored;
    table.vecDot = dot;
    table.vecReplaceBelow = replaceBelow;
    table.vecReplaceAbove = replaceAbove;
    table.vecSplitToPacked = splitToPacked;
    table.vecPackedToSplit = packedToSplit;
    table.vecComplexAddInPlace = complexAddInPlace;
    table.vecMulPackedSpectra = mulPackedSpectra;
    table.vecNoOp = noOp;
    table.vecPhase = phase;
    table.vecComplexMulAdd = complexMulAdd;
    table.vecMagnitude = magnitude;
    table.vecConjugate = conjugate;
    table.vecWrapPhase = wrapPhase;
    table.vecSinCos = sinCos;
    table.createFft = createFftGen;
    table.destroyFft = destroyFftGen;
    return vectorLevelPortable;
}
