/*
 * Each kernel is wrapped as a table row holding a type-erased call and, for rows with a fixed
 * rule, a model of one element, so two generic tests can drive them all through raw bytes.
 * members() builds the rows, and sample() makes input bytes for a row from its type letter. The
 * first test builds the expected bytes one element at a time and compares them bit for bit with a
 * run over n elements. The second has no model and compares the builds with each other on long
 * input. The level constants link the three parts: the rows pass them to kernels and models, and
 * sample() spreads its values around them.
 */
#include "BuildSet.h"
#include "KernelExports.h"
#include "ThresholdExports.h"

#include <OrvTest/GuardedArray.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Every member of the threshold family in every build, against a scalar model
// of its rule element by element, at every count from 1 to 17, every
// destination offset in a 16-byte block, an address off the element grid, in
// place and out of place, with guard bytes on both sides that must stay clean.

namespace
{

using simdtest::Build;
using simdtest::pick;
using Run = std::function<void(Build, const void*, void*, int)>;
using Model = std::function<void(const void*, void*)>; // one element in, one out

// One row of the table. The bytes and type fields must agree, because the tests step through
// sample()'s output in units of bytes: 'S' yields two 16-bit values, so its row says 4.
struct Member
{
    // Goes into the failure messages, so the two sides of a clamp carry different names.
    std::string name;
    // A complex element counts once with both parts, so 'D' has 16 bytes. This is also the upper
    // limit, since the n = 1 reference run uses a 16-byte buffer.
    int bytes;    // of one element
    char type;    // 'f' float, 'd' double, 's' int16, 'i' int32, 'F', 'D', 'S' complex
    // Such a row's run ignores its source pointer, so the first test skips the out-of-place pass.
    // Rows with false are still run both ways, in place by passing the same address twice.
    bool inPlace; // the member takes one array
    // When false, both tests skip the row for Build::avx.
    bool avx;     // the AVX build has it
    // Takes build, source, destination and a count in whole elements, not in bytes or complex
    // parts.
    Run run;
    Model model; // null: checked for accuracy elsewhere, here only for consistency
};

/** A model over one scalar element. */
template <typename T, typename F>
Model scalar(F f)
{
    // f is captured by value because the returned model lives on in the table after this call has
    // ended.
    return [f](const void* in, void* out)
    {
        // The bytes go through a local T because in and out may be misaligned for T. Working on
        // the copy also lets both point to the same element.
        T x;
        std::memcpy(&x, in, sizeof x);
        x = f(x);
        std::memcpy(out, &x, sizeof x);
    };
}

/** A model over one complex element {re, im}. */
template <typename T, typename F>
Model complexModel(F f)
{
    return [f](const void* in, void* out)
    {
        // Both parts are loaded before f runs, since the rule weighs them together and may change
        // either one through its reference.
        T z[2];
        std::memcpy(z, in, sizeof z);
        f(z[0], z[1]);
        std::memcpy(out, z, sizeof z);
    };
}

// Levels and values of the runs, and the models written from the rules.
constexpr float fLevel = 0.5f, fValue = -1.0f, fLow = -1.0f, fLowValue = -2.0f, fHigh = 1.0f,
                fHighValue = 2.0f;
// The floating-point kernels take levels and values by address, so these need to be named objects.
// At namespace scope the lambdas can use them without capturing.
constexpr double dLevel = 0.5, dValue = -1.0, dLow = -1.0, dLowValue = -2.0, dHigh = 1.0,
                 dHighValue = 2.0;
// The 16-bit rows pass these as int, while their models narrow them to S16, so each has to stay
// within the 16-bit range.
constexpr int sLevel = 100, sValue = -7, sLow = -300, sLowValue = -1, sHigh = 300, sHighValue = 1;
constexpr int iLevel = 100000, iLow = -300000, iLowValue = -1, iHigh = 300000, iHighValue = 1;

// The level itself stays. A NaN fails level <= x and becomes the value, which x < level ? value :
// x would not do.
template <typename T>
T replaceBelow(T x, T level, T value)
{
    return level <= x ? x : value;
}
// Here a NaN fails the comparison and passes through unchanged, unlike in replaceBelow.
template <typename T>
T replaceAbove(T x, T level, T value)
{
    return level < x ? value : x;
}
// Both bounds are kept: with the 16-bit levels -300 and 300 stay, -301 gives -1 and 301 gives 1.
// The negated first test sends a NaN to valueLow.
template <typename T>
T replaceOutside(T x, T low, T valueLow, T high, T valueHigh)
{
    return !(low <= x) ? valueLow : high < x ? valueHigh : x;
}
// above makes the level an upper bound, otherwise it is a lower one. x is kept only if it lies
// strictly on the allowed side, so a NaN turns into the level either way.
template <typename T>
T clampTo(T x, T level, bool above)
{
    return (above ? x < level : x > level) ? x : level;
}
// Cuts from above, then from below: with level 100, -101 passes the first step and becomes -100 in
// the second. Only the level is negated, so the most negative integer does not overflow. A NaN
// fails the first comparison and ends as +level.
template <typename T>
T limitMagnitude(T x, T level)
{
    const T y = x < level ? x : level;
    return y > -level ? y : -level;
}
// copysign reads the sign bit, so -0.0 becomes -level and 0.0 becomes +level. A NaN fails the
// comparison and is replaced by the level with the NaN's sign.
template <typename T>
T raiseFloat(T x, T level)
{
    return std::fabs(x) > level ? x : std::copysign(level, x);
}
// Zero counts as positive and becomes +level. With level 100, -99 becomes -100 and -101 stays;
// comparing with -level avoids negating x, which has no positive counterpart at the minimum.
template <typename T>
T raiseInteger(T x, T level)
{
    return x >= 0 ? (x > level ? x : level) : (x < -level ? x : static_cast<T>(-level));
}

// Compares squared magnitudes, so no root is taken. An element exactly on the level is kept on
// both sides: 0.5 + 0i gives 0.25 against 0.25. A NaN in either part makes m a NaN, which the
// upper side replaces and the lower side keeps.
template <typename T>
void complexReplace(T& re, T& im, T level, T valueRe, T valueIm, bool above)
{
    const T m = re * re + im * im, l2 = level * level;
    if (above ? !(m <= l2) : m < l2)
    {
        re = valueRe;
        im = valueIm;
    }
}

// The replacement pair is written out here and must match sValues2, which the kernels receive.
void complexReplaceS16(std::int16_t& re, std::int16_t& im, int level, bool above)
{
    // 64 bits are needed: two parts of -32768 give 2147483648, one more than a 32-bit int holds.
    const std::int64_t m = std::int64_t{re} * re + std::int64_t{im} * im;
    const std::int64_t l2 = std::int64_t{level} * level;
    if (above ? m > l2 : m < l2)
    {
        re = 9;
        im = -9;
    }
}

/** The 16-bit complex clamp's rule (the truncation with its bias is the
    result's definition, so the model follows it). */
void complexClampS16(std::int16_t& re, std::int16_t& im, int level, bool above)
{
    const std::int64_t m = std::int64_t{re} * re + std::int64_t{im} * im;
    const std::int64_t l2 = std::int64_t{level} * level;
    // Elements on the allowed side, or exactly on the level, are left untouched, without any
    // rounding.
    if (!(above ? m > l2 : m < l2))
        return;
    // A zero element has no direction to scale along and would divide by zero below, so it becomes
    // level + 0i. With a positive level only the lower side gets here, since 0 > l2 is false.
    if (m == 0)
    {
        re = static_cast<std::int16_t>(level);
        im = 0;
        return;
    }
    // One factor from the original pair scales both parts, so it has to be computed before the
    // loop overwrites them.
    const double f = std::sqrt(static_cast<double>(l2) / static_cast<double>(m));
    // Added before truncation, the small bias rounds magnitudes down on the upper side, while the
    // one just short of 1 rounds them up on the lower side. With level 100, (300, -100) has m =
    // 100000 and f about 0.3162, so 94.87 and 31.62 become 94 and -31. (10, 10) has m = 200 and f
    // about 7.0711, so 70.71 becomes 71.
    const double bias = above ? 1.25e-11 : 0.9999999999582077;
    // Each part is scaled as a magnitude and gets its sign back afterwards, so rounding is
    // symmetric about zero. The cap at 32767 keeps a part raised to a high level within 16 bits;
    // at sLevel it isn't reached.
    for (std::int16_t* p : {&re, &im})
    {
        const double a =
            std::min(std::trunc(std::fabs(static_cast<double>(*p)) * f + bias), 32767.0);
        *p = static_cast<std::int16_t>(*p < 0 ? -a : a);
    }
}

// The {re, im} replacements passed to the complex kernels. The models repeat them as literals, so
// a change here has to be made there too.
const float fValues2[2] = {9.0f, -9.0f};
const double dValues2[2] = {9.0, -9.0};
const std::int16_t sValues2[2] = {9, -9};

using S16 = std::int16_t;
using S32 = std::int32_t;

/** Casts for the rows: the family's arrays by element type. */
#define F(p) static_cast<const float*>(p)
// As function-like macros these expand only where a parenthesis follows, so the type letter 'F'
// stays intact, but from here on anything written F( is a cast.
#define FD(p) static_cast<float*>(p)
#define D(p) static_cast<const double*>(p)
#define DD(p) static_cast<double*>(p)
#define SS(p) static_cast<const S16*>(p)
#define SD(p) static_cast<S16*>(p)
#define IS(p) static_cast<const S32*>(p)
#define ID(p) static_cast<S32*>(p)

// Builds a fresh table on each call. An out-of-place row and its in-place twin share the same
// rule, so their models are alike. A new row needs a type that sample() knows and a bytes value to
// match it.
std::vector<Member> members()
{
    std::vector<Member> m;
    // Replace below and above.
    m.push_back({"replaceBelowF32", 4, 'f', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).replaceBelowF32(F(s), FD(d), n, &fLevel, &fValue); },
                 scalar<float>([](float x) { return replaceBelow(x, fLevel, fValue); })});
    // This kernel is chosen through pick rather than the kernels table. The SSE4.1 function fills
    // the last two places, and avx = false keeps the tests from running the row for the AVX build.
    m.push_back({"replaceAboveF32", 4, 'f', false, false,
                 [](Build b, const void* s, void* d, int n)
                 {
                     pick(b, replaceAboveF32Sse3, simdReplaceAboveF32Sse41,
                          simdReplaceAboveF32Sse41)(F(s), FD(d), n, &fLevel, &fValue);
                 },
                 scalar<float>([](float x) { return replaceAbove(x, fLevel, fValue); })});
    m.push_back({"replaceBelowF64", 8, 'd', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).replaceBelowF64(D(s), DD(d), n, &dLevel, &dValue); },
                 scalar<double>([](double x) { return replaceBelow(x, dLevel, dValue); })});
    m.push_back({"replaceAboveF64", 8, 'd', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).replaceAboveF64(D(s), DD(d), n, &dLevel, &dValue); },
                 scalar<double>([](double x) { return replaceAbove(x, dLevel, dValue); })});
    m.push_back({"replaceBelowInPlaceF64", 8, 'd', true, true,
                 [](Build b, const void*, void* d, int n)
                 { simdtest::kernels(b).replaceBelowInPlaceF64(DD(d), n, &dLevel, &dValue); },
                 scalar<double>([](double x) { return replaceBelow(x, dLevel, dValue); })});
    m.push_back({"replaceAboveInPlaceF64", 8, 'd', true, true,
                 [](Build b, const void*, void* d, int n)
                 { simdtest::kernels(b).replaceAboveInPlaceF64(DD(d), n, &dLevel, &dValue); },
                 scalar<double>([](double x) { return replaceAbove(x, dLevel, dValue); })});
    // The integer kernels take level and value directly, not by address. The model names S16
    // explicitly because deduction from an S16 and two ints would fail.
    m.push_back({"replaceBelowS16", 2, 's', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).replaceBelowS16(SS(s), SD(d), n, sLevel, sValue); },
                 scalar<S16>([](S16 x) { return replaceBelow<S16>(x, sLevel, sValue); })});
    m.push_back({"replaceAboveS16", 2, 's', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).replaceAboveS16(SS(s), SD(d), n, sLevel, sValue); },
                 scalar<S16>([](S16 x) { return replaceAbove<S16>(x, sLevel, sValue); })});

    // Replace outside.
    m.push_back({"replaceOutsideF32", 4, 'f', false, true,
                 [](Build b, const void* s, void* d, int n) {
                     // Each bound is followed by its own replacement, low pair first, the same
                     // order the model uses.
                     simdtest::kernels(b).replaceOutsideF32(F(s), FD(d), n, &fLow, &fLowValue,
                                                            &fHigh, &fHighValue);
                 },
                 scalar<float>([](float x)
                               { return replaceOutside(x, fLow, fLowValue, fHigh, fHighValue); })});
    m.push_back({"replaceOutsideInPlaceF32", 4, 'f', true, true,
                 [](Build b, const void*, void* d, int n)
                 {
                     simdtest::kernels(b).replaceOutsideInPlaceF32(FD(d), n, &fLow, &fLowValue,
                                                                   &fHigh, &fHighValue);
                 },
                 scalar<float>([](float x)
                               { return replaceOutside(x, fLow, fLowValue, fHigh, fHighValue); })});
    m.push_back(
        {"replaceOutsideF64", 8, 'd', false, true,
         [](Build b, const void* s, void* d, int n) {
             simdtest::kernels(b).replaceOutsideF64(D(s), DD(d), n, &dLow, &dLowValue, &dHigh,
                                                    &dHighValue);
         },
         scalar<double>([](double x)
                        { return replaceOutside(x, dLow, dLowValue, dHigh, dHighValue); })});
    m.push_back(
        {"replaceOutsideInPlaceF64", 8, 'd', true, true,
         [](Build b, const void*, void* d, int n)
         {
             simdtest::kernels(b).replaceOutsideInPlaceF64(DD(d), n, &dLow, &dLowValue, &dHigh,
                                                           &dHighValue);
         },
         scalar<double>([](double x)
                        { return replaceOutside(x, dLow, dLowValue, dHigh, dHighValue); })});
    m.push_back(
        {"replaceOutsideS16", 2, 's', false, true,
         [](Build b, const void* s, void* d, int n) {
             simdtest::kernels(b).replaceOutsideS16(SS(s), SD(d), n, sLow, sLowValue, sHigh,
                                                    sHighValue);
         },
         scalar<S16>([](S16 x)
                     { return replaceOutside<S16>(x, sLow, sLowValue, sHigh, sHighValue); })});
    m.push_back(
        {"replaceOutsideInPlaceS16", 2, 's', true, true,
         [](Build b, const void*, void* d, int n) {
             simdtest::kernels(b).replaceOutsideInPlaceS16(SD(d), n, sLow, sLowValue, sHigh,
                                                           sHighValue);
         },
         scalar<S16>([](S16 x)
                     { return replaceOutside<S16>(x, sLow, sLowValue, sHigh, sHighValue); })});
    m.push_back(
        {"replaceOutsideS32", 4, 'i', false, true,
         [](Build b, const void* s, void* d, int n) {
             simdtest::kernels(b).replaceOutsideS32(IS(s), ID(d), n, iLow, iLowValue, iHigh,
                                                    iHighValue);
         },
         scalar<S32>([](S32 x)
                     { return replaceOutside<S32>(x, iLow, iLowValue, iHigh, iHighValue); })});
    m.push_back(
        {"replaceOutsideInPlaceS32", 4, 'i', true, true,
         [](Build b, const void*, void* d, int n) {
             simdtest::kernels(b).replaceOutsideInPlaceS32(ID(d), n, iLow, iLowValue, iHigh,
                                                           iHighValue);
         },
         scalar<S32>([](S32 x)
                     { return replaceOutside<S32>(x, iLow, iLowValue, iHigh, iHighValue); })});

    // Clamps.
    for (bool above : {false, true})
    {
        // Becomes part of the row name, as in clampAboveS32. The lambdas capture above by value
        // because they outlive the loop.
        const std::string side = above ? "Above" : "Below";
        m.push_back({"clamp" + side + "S32", 4, 'i', false, true,
                     [above](Build b, const void* s, void* d, int n)
                     {
                         (above ? simdtest::kernels(b).clampAboveS32
                                : simdtest::kernels(b).clampBelowS32)(IS(s), ID(d), n, iLevel);
                     },
                     scalar<S32>([above](S32 x) { return clampTo<S32>(x, iLevel, above); })});
        m.push_back({"clamp" + side + "InPlaceS32", 4, 'i', true, true,
                     [above](Build b, const void*, void* d, int n)
                     {
                         (above ? simdtest::kernels(b).clampAboveInPlaceS32
                                : simdtest::kernels(b).clampBelowInPlaceS32)(ID(d), n, iLevel);
                     },
                     scalar<S32>([above](S32 x) { return clampTo<S32>(x, iLevel, above); })});
        // The float clamps take mode 1 alone as the upper side, the others any nonzero mode.
        const int fMode = above ? 1 : 2, otherMode = above ? -3 : 0;
        // The mode values are picked to tell the two conventions apart. Mode 2 must act as the
        // lower side here, so a kernel taking any nonzero mode as upper fails the Below row; -3
        // must act as upper in the later rows, so one testing for 1 fails their Above row.
        m.push_back({"clampF32 " + side, 4, 'f', false, false,
                     [fMode](Build b, const void* s, void* d, int n) {
                         // The clamps that take a mode have the level as first argument, before
                         // the arrays.
                         pick(b, clampF32Sse3, clampToScalarSse41,
                              clampToScalarSse41)(&fLevel, F(s), FD(d), n, fMode);
                     },
                     scalar<float>([above](float x) { return clampTo(x, fLevel, above); })});
        m.push_back({"clampInPlaceF32 " + side, 4, 'f', true, false,
                     [fMode](Build b, const void*, void* d, int n)
                     {
                         pick(b, clampInPlaceF32Sse3, clampToScalarInPlaceSse41,
                              clampToScalarInPlaceSse41)(&fLevel, FD(d), n, fMode);
                     },
                     scalar<float>([above](float x) { return clampTo(x, fLevel, above); })});
        m.push_back({"clampF64 " + side, 8, 'd', false, true,
                     [otherMode](Build b, const void* s, void* d, int n)
                     { simdtest::kernels(b).clampF64(&dLevel, D(s), DD(d), n, otherMode); },
                     scalar<double>([above](double x) { return clampTo(x, dLevel, above); })});
        m.push_back({"clampInPlaceF64 " + side, 8, 'd', true, true,
                     [otherMode](Build b, const void*, void* d, int n)
                     { simdtest::kernels(b).clampInPlaceF64(&dLevel, DD(d), n, otherMode); },
                     scalar<double>([above](double x) { return clampTo(x, dLevel, above); })});
        m.push_back({"clampS16 " + side, 2, 's', false, true,
                     [otherMode](Build b, const void* s, void* d, int n)
                     { simdtest::kernels(b).clampS16(sLevel, SS(s), SD(d), n, otherMode); },
                     scalar<S16>([above](S16 x) { return clampTo<S16>(x, sLevel, above); })});
    }

    // Sign-symmetric limits.
    m.push_back({"raiseMagnitudeF32", 4, 'f', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).raiseMagnitudeF32(F(s), FD(d), n, &fLevel); },
                 scalar<float>([](float x) { return raiseFloat(x, fLevel); })});
    m.push_back({"raiseMagnitudeF64", 8, 'd', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).raiseMagnitudeF64(D(s), DD(d), n, &dLevel); },
                 scalar<double>([](double x) { return raiseFloat(x, dLevel); })});
    m.push_back({"raiseMagnitudeS16", 2, 's', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).raiseMagnitudeS16(SS(s), SD(d), n, sLevel); },
                 scalar<S16>([](S16 x) { return raiseInteger<S16>(x, sLevel); })});
    m.push_back({"raiseMagnitudeS32", 4, 'i', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).raiseMagnitudeS32(IS(s), ID(d), n, iLevel); },
                 scalar<S32>([](S32 x) { return raiseInteger<S32>(x, iLevel); })});
    // Like the other rows that go through pick, this one has no AVX run.
    m.push_back({"limitMagnitudeF32", 4, 'f', false, false,
                 [](Build b, const void* s, void* d, int n)
                 {
                     pick(b, clampAbsAboveF32Sse3, simdLimitMagnitudeF32Sse41,
                          simdLimitMagnitudeF32Sse41)(F(s), FD(d), n, &fLevel);
                 },
                 scalar<float>([](float x) { return limitMagnitude(x, fLevel); })});
    m.push_back({"limitMagnitudeF64", 8, 'd', false, false,
                 [](Build b, const void* s, void* d, int n)
                 {
                     pick(b, clampAbsAboveF64Sse3, simdLimitMagnitudeF64Sse41,
                          simdLimitMagnitudeF64Sse41)(D(s), DD(d), n, &dLevel);
                 },
                 scalar<double>([](double x) { return limitMagnitude(x, dLevel); })});
    m.push_back({"limitMagnitudeS16", 2, 's', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).limitMagnitudeS16(SS(s), SD(d), n, sLevel); },
                 scalar<S16>([](S16 x) { return limitMagnitude<S16>(x, sLevel); })});
    m.push_back({"limitMagnitudeS32", 4, 'i', false, true,
                 [](Build b, const void* s, void* d, int n)
                 { simdtest::kernels(b).limitMagnitudeS32(IS(s), ID(d), n, iLevel); },
                 scalar<S32>([](S32 x) { return limitMagnitude<S32>(x, iLevel); })});

    // Complex replace by magnitude.
    for (bool above : {false, true})
    {
        // Both sides use the same level, so the same kind of input exercises each rule on the
        // elements the other leaves alone.
        const std::string side = above ? "Above" : "Below";
        m.push_back({"replace" + side + "CF32", 8, 'F', false, true,
                     [above](Build b, const void* s, void* d, int n)
                     {
                         (above ? simdtest::kernels(b).replaceAboveCF32
                                : simdtest::kernels(b).replaceBelowCF32)(F(s), FD(d), n, &fLevel,
                                                                         fValues2);
                     },
                     complexModel<float>([above](float& re, float& im)
                                         { complexReplace(re, im, fLevel, 9.0f, -9.0f, above); })});
        m.push_back({"replace" + side + "CF64", 16, 'D', false, true,
                     [above](Build b, const void* s, void* d, int n)
                     {
                         (above ? simdtest::kernels(b).replaceAboveCF64
                                : simdtest::kernels(b).replaceBelowCF64)(D(s), DD(d), n, &dLevel,
                                                                         dValues2);
                     },
                     complexModel<double>([above](double& re, double& im)
                                          { complexReplace(re, im, dLevel, 9.0, -9.0, above); })});
        m.push_back({"replace" + side + "InPlaceCF64", 16, 'D', true, true,
                     [above](Build b, const void*, void* d, int n)
                     {
                         (above ? simdtest::kernels(b).replaceAboveInPlaceCF64
                                : simdtest::kernels(b).replaceBelowInPlaceCF64)(DD(d), n, &dLevel,
                                                                                dValues2);
                     },
                     complexModel<double>([above](double& re, double& im)
                                          { complexReplace(re, im, dLevel, 9.0, -9.0, above); })});
        // The level goes by value as in the real 16-bit kernels, but the complex replacement is
        // still passed as an array of two.
        m.push_back({"replace" + side + "CS16", 4, 'S', false, true,
                     [above](Build b, const void* s, void* d, int n)
                     {
                         (above ? simdtest::kernels(b).replaceAboveCS16
                                : simdtest::kernels(b).replaceBelowCS16)(SS(s), SD(d), n, sLevel,
                                                                         sValues2);
                     },
                     complexModel<S16>([above](S16& re, S16& im)
                                       { complexReplaceS16(re, im, sLevel, above); })});

        // Complex clamps; the float ones have their accuracy checked elsewhere.
        const int fMode = above ? 1 : 0, otherMode = above ? 5 : 0;
        // With a null model the expected bytes come from this same kernel run on single elements.
        // That catches results which depend on count, position or alignment, not a wrong formula.
        m.push_back({"clampCF32 " + side, 8, 'F', false, true,
                     [fMode](Build b, const void* s, void* d, int n)
                     { simdtest::kernels(b).clampCF32(&fLevel, F(s), FD(d), n, fMode); },
                     nullptr});
        m.push_back({"clampInPlaceCF32 " + side, 8, 'F', true, true,
                     [fMode](Build b, const void*, void* d, int n)
                     { simdtest::kernels(b).clampInPlaceCF32(&fLevel, FD(d), n, fMode); },
                     nullptr});
        m.push_back({"clampCF64 " + side, 16, 'D', false, true,
                     [otherMode](Build b, const void* s, void* d, int n)
                     { simdtest::kernels(b).clampCF64(&dLevel, D(s), DD(d), n, otherMode); },
                     nullptr});
        // Unlike the floating-point complex clamps, this one has an exact integer result, so it
        // gets a model and must match it bit for bit.
        m.push_back({"clampCS16 " + side, 4, 'S', false, true,
                     [otherMode](Build b, const void* s, void* d, int n)
                     { simdtest::kernels(b).clampCS16(sLevel, SS(s), SD(d), n, otherMode); },
                     complexModel<S16>([above](S16& re, S16& im)
                                       { complexClampS16(re, im, sLevel, above); })});
    }
    return m;
}

/** Elements around the members' levels, with the special values of each type. */
std::vector<unsigned char> sample(char type, int count, std::mt19937& rng)
{
    std::vector<unsigned char> bytes;
    // Appends the object's bytes, so the static type of the argument decides how far the buffer
    // grows. Each call below must pass exactly the element's part type.
    auto put = [&](const auto& x)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(&x);
        bytes.insert(bytes.end(), p, p + sizeof x);
    };
    // Reaches past both the 0.5 level and the bounds at -1 and 1, so ordinary values fall on each
    // side of every one of them.
    std::uniform_real_distribution<double> near(-2.0, 2.0);
    // Serves both as a three-in-ten chance and as an index, so each table of special values must
    // have exactly ten entries.
    std::uniform_int_distribution<int> pick(0, 9);
    // Holds both zeros, both infinities, a NaN, the levels themselves and a subnormal, the inputs
    // where comparison order or sign handling shows.
    const float fSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                              -0.0f,
                              0.0f,
                              0.5f,
                              -0.5f,
                              std::numeric_limits<float>::infinity(),
                              -1.0f,
                              1.0f,
                              -std::numeric_limits<float>::infinity(),
                              1e-40f};
    const double dSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                               -0.0,
                               0.0,
                               0.5,
                               -0.5,
                               std::numeric_limits<double>::infinity(),
                               -1.0,
                               1.0,
                               -std::numeric_limits<double>::infinity(),
                               1e-310};
    // The type's extremes, the levels, and neighbours one step away: 99 lies just inside a level
    // of 100, and -101 just outside -100.
    const S16 sSpecial[] = {-32768, 32767, 0, 100, -100, 99, -101, 300, -300, -1};
    const S32 iSpecial[] = {INT32_MIN,  INT32_MAX,   0,     iLevel, -iLevel,
                            iLevel - 1, -iLevel - 1, iHigh, iLow,   iHigh + 1};
    std::uniform_int_distribution<int> s16(-32768, 32767);
    // For complex parts. Over the full 16-bit range nearly every magnitude would exceed 100;
    // within 150 about a third of the ordinary pairs stay below it.
    std::uniform_int_distribution<int> s16small(-150, 150);
    // Wide enough to pass the bounds at 300000 on both sides while still landing often within the
    // level of 100000.
    std::uniform_int_distribution<S32> s32(-400000, 400000);
    // Upper-case letters are complex, so each element needs two values. The parts are drawn
    // independently, which lets a special value meet an ordinary one.
    const int parts = type >= 'A' && type <= 'Z' ? 2 : 1;
    for (int i = 0; i < count * parts; ++i)
    {
        const bool special = pick(rng) < 3;
        const int k = pick(rng);
        switch (type)
        {
        case 'f':
        case 'F':
            // Complex parts shrink to within 0.8, so that the magnitudes of pairs fall on both
            // sides of 0.5.
            put(special ? fSpecial[k] : static_cast<float>(near(rng) * (type == 'F' ? 0.4 : 1.0)));
            break;
        case 'd':
        case 'D':
            put(special ? dSpecial[k] : near(rng) * (type == 'D' ? 0.4 : 1.0));
            break;
        case 's':
            // Without the cast the conditional would have type int and put would append four bytes
            // instead of two.
            put(special ? sSpecial[k] : static_cast<S16>(s16(rng)));
            break;
        case 'S':
            put(special ? sSpecial[k] : static_cast<S16>(s16small(rng)));
            break;
        default:
            put(special ? iSpecial[k] : s32(rng));
        }
    }
    return bytes;
}

TEST(ThresholdFamily, everyMemberEqualsItsRuleAtEveryCountOffsetAndPlacement)
{
    // A fixed seed makes a run repeatable with the same standard library. The generator keeps
    // advancing, so each build, row and count gets its own input.
    std::mt19937 rng(26);
    for (const Build build : simdtest::runnableBuilds())
        for (const Member& member : members())
        {
            if (build == Build::avx && !member.avx)
                continue;
            for (int n = 1; n <= 17; ++n)
            {
                // Drawn once per count and reused for all offsets and placements, so a mismatch at
                // only some of them points to alignment handling.
                const std::vector<unsigned char> input = sample(member.type, n, rng);
                const int bytes = n * member.bytes;
                // The expected output: each element on its own, through the model
                // when there is one, else through the member with n = 1.
                std::vector<unsigned char> expected(bytes);
                for (int i = 0; i < n; ++i)
                {
                    const unsigned char* in = input.data() + i * member.bytes;
                    unsigned char* out = expected.data() + i * member.bytes;
                    if (member.model)
                        member.model(in, out);
                    else
                    {
                        // Room for the largest element, a complex double. Source and destination
                        // are the same buffer, which suits rows of either kind.
                        alignas(16) unsigned char one[16];
                        std::memcpy(one, in, member.bytes);
                        member.run(build, one, one, 1);
                        std::memcpy(out, one, member.bytes);
                    }
                }
                // Destination offsets 0..15 cover every element grid and the odd ones.
                for (int offset = 0; offset < 16; ++offset)
                    for (bool inPlace : {true, false})
                    {
                        // The source argument would be ignored, so this pass would only repeat the
                        // in-place one.
                        if (member.inPlace && !inPlace)
                            continue;
                        // A new guarded array for each run, sized to exactly the element bytes, so
                        // a write of even one byte past the end lands in a guard.
                        orvtest::GuardedBytes dst(static_cast<size_t>(bytes),
                                                  static_cast<size_t>(offset));
                        // Holds the largest shift, 15, plus 17 elements of 16 bytes.
                        alignas(64) unsigned char src[16 + 17 * 16];
                        unsigned char* d = dst.bytes();
                        // In-place runs read their input from here, so it has to be filled again
                        // for every run.
                        std::memcpy(d, input.data(), bytes);
                        const unsigned char* s = d;
                        if (!inPlace)
                        {
                            // The source on another grid than the destination.
                            std::memcpy(src + (offset + 5) % 16, input.data(), bytes);
                            // Offset 0 puts the source at 5, and offset 11 puts it at 0, so
                            // aligned and misaligned sources both occur, each paired with a
                            // different destination offset.
                            s = src + (offset + 5) % 16;
                        }
                        member.run(build, s, d, n);
                        SCOPED_TRACE(member.name + " " + simdtest::buildName(build) + " n " +
                                     std::to_string(n) + " offset " + std::to_string(offset) +
                                     (inPlace ? " in place" : " out of place"));
                        // A byte comparison also tells -0.0 from 0.0 and sees the bits of a NaN,
                        // where a floating-point comparison would not. A mismatch is recorded and
                        // the loops go on, while a damaged guard ends the test.
                        EXPECT_EQ(0, std::memcmp(d, expected.data(), bytes));
                        ASSERT_TRUE(dst.guardsIntact()) << "written outside the array";
                    }
            }
        }
}

TEST(ThresholdFamily, buildsAgreeOnLongArrays)
{
    std::mt19937 rng(2626);
    const std::vector<Build> builds = simdtest::runnableBuilds();
    // Rows form the outer loop here so that one input serves all builds; drawing it per build
    // would leave nothing to compare.
    for (const Member& member : members())
    {
        const int n = 1000;
        const std::vector<unsigned char> input = sample(member.type, n, rng);
        // Set by the first build that has the row and then used as the reference. Empty means not
        // yet set, which works because the output always holds 1000 elements.
        std::vector<unsigned char> first;
        for (const Build build : builds)
        {
            if (build == Build::avx && !member.avx)
                continue;
            // Starts as a copy of the input because in-place rows read their elements from it.
            std::vector<unsigned char> out = input;
            member.run(build, member.inPlace ? out.data() : input.data(), out.data(), n);
            // A build is compared only when an earlier one has run the row. For the complex clamps
            // without a model, this is where the builds are held to the same bits.
            if (first.empty())
                first = out;
            else
                EXPECT_EQ(first, out) << member.name << " " << simdtest::buildName(build);
        }
    }
}

} // namespace
