#include "OpsSse3.h"
#include "ThresholdExports.h"
#include "ThresholdMembers.h"

// The SSE3 build's threshold family under its own names: the family
// templates over this build's SSE2 lane sets.

using namespace orvale::simd;
using namespace orvale::simd::sse3;

namespace
{
short low16(int x)
{
    return static_cast<short>(x);
}
} // namespace

void clampInPlaceF32Sse3(const float* level, float* srcDst, int n, int mode)
{
    family::clamp<LanesF32>(*level, srcDst, srcDst, n, mode == 1);
}
void clampF32Sse3(const float* level, const float* src, float* dst, int n, int mode)
{
    family::clamp<LanesF32>(*level, src, dst, n, mode == 1);
}
void clampInPlaceF64Sse3(const double* level, double* srcDst, int n, int mode)
{
    family::clamp<LanesF64>(*level, srcDst, srcDst, n, mode != 0);
}
void clampF64Sse3(const double* level, const double* src, double* dst, int n, int mode)
{
    family::clamp<LanesF64>(*level, src, dst, n, mode != 0);
}
void clampS16Sse3(int level, const std::int16_t* src, std::int16_t* dst, int n, int mode)
{
    family::clamp<LanesS16>(low16(level), src, dst, n, mode != 0);
}
void clampBelowInPlaceS32Sse3(std::int32_t* srcDst, int n, int level)
{
    family::clamp<LanesS32>(level, srcDst, srcDst, n, false);
}
void clampBelowS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level)
{
    family::clamp<LanesS32>(level, src, dst, n, false);
}
void clampAboveInPlaceS32Sse3(std::int32_t* srcDst, int n, int level)
{
    family::clamp<LanesS32>(level, srcDst, srcDst, n, true);
}
void clampAboveS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level)
{
    family::clamp<LanesS32>(level, src, dst, n, true);
}

void replaceBelowF32Sse3(const float* src, float* dst, int n, const float* level,
                         const float* value)
{
    family::replaceBelow<LanesF32>(src, dst, n, *level, *value);
}
void replaceAboveF32Sse3(const float* src, float* dst, int n, const float* level,
                         const float* value)
{
    family::replaceAbove<LanesF32>(src, dst, n, *level, *value);
}
void replaceBelowF64Sse3(const double* src, double* dst, int n, const double* level,
                         const double* value)
{
    family::replaceBelow<LanesF64>(src, dst, n, *level, *value);
}
void replaceAboveF64Sse3(const double* src, double* dst, int n, const double* level,
                         const double* value)
{
    family::replaceAbove<LanesF64>(src, dst, n, *level, *value);
}
void replaceBelowInPlaceF64Sse3(double* srcDst, int n, const double* level, const double* value)
{
    family::replaceBelow<LanesF64>(srcDst, srcDst, n, *level, *value);
}
void replaceAboveInPlaceF64Sse3(double* srcDst, int n, const double* level, const double* value)
{
    family::replaceAbove<LanesF64>(srcDst, srcDst, n, *level, *value);
}
void replaceBelowS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level, int value)
{
    family::replaceBelow<LanesS16>(src, dst, n, low16(level), low16(value));
}
void replaceAboveS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level, int value)
{
    family::replaceAbove<LanesS16>(src, dst, n, low16(level), low16(value));
}

void replaceOutsideInPlaceF32Sse3(float* srcDst, int n, const float* levelLow,
                                  const float* valueLow, const float* levelHigh,
                                  const float* valueHigh)
{
    family::replaceOutside<LanesF32>(srcDst, srcDst, n, *levelLow, *valueLow, *levelHigh,
                                     *valueHigh);
}
void replaceOutsideF32Sse3(const float* src, float* dst, int n, const float* levelLow,
                           const float* valueLow, const float* levelHigh, const float* valueHigh)
{
    family::replaceOutside<LanesF32>(src, dst, n, *levelLow, *valueLow, *levelHigh, *valueHigh);
}
void replaceOutsideInPlaceF64Sse3(double* srcDst, int n, const double* levelLow,
                                  const double* valueLow, const double* levelHigh,
                                  const double* valueHigh)
{
    family::replaceOutside<LanesF64>(srcDst, srcDst, n, *levelLow, *valueLow, *levelHigh,
                                     *valueHigh);
}
void replaceOutsideF64Sse3(const double* src, double* dst, int n, const double* levelLow,
                           const double* valueLow, const double* levelHigh, const double* valueHigh)
{
    family::replaceOutside<LanesF64>(src, dst, n, *levelLow, *valueLow, *levelHigh, *valueHigh);
}
void replaceOutsideInPlaceS16Sse3(std::int16_t* srcDst, int n, int levelLow, int valueLow,
                                  int levelHigh, int valueHigh)
{
    family::replaceOutside<LanesS16>(srcDst, srcDst, n, low16(levelLow), low16(valueLow),
                                     low16(levelHigh), low16(valueHigh));
}
void replaceOutsideS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int levelLow,
                           int valueLow, int levelHigh, int valueHigh)
{
    family::replaceOutside<LanesS16>(src, dst, n, low16(levelLow), low16(valueLow),
                                     low16(levelHigh), low16(valueHigh));
}
void replaceOutsideInPlaceS32Sse3(std::int32_t* srcDst, int n, int levelLow, int valueLow,
                                  int levelHigh, int valueHigh)
{
    family::replaceOutside<LanesS32>(srcDst, srcDst, n, levelLow, valueLow, levelHigh, valueHigh);
}
void replaceOutsideS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int levelLow,
                           int valueLow, int levelHigh, int valueHigh)
{
    family::replaceOutside<LanesS32>(src, dst, n, levelLow, valueLow, levelHigh, valueHigh);
}

void clampAbsAboveF32Sse3(const float* src, float* dst, int n, const float* level)
{
    family::limitMagnitude<LanesF32>(src, dst, n, *level);
}
void clampAbsBelowF32Sse3(const float* src, float* dst, int n, const float* level)
{
    family::raiseMagnitude<LanesF32>(src, dst, n, *level);
}
void clampAbsAboveF64Sse3(const double* src, double* dst, int n, const double* level)
{
    family::limitMagnitude<LanesF64>(src, dst, n, *level);
}
void clampAbsBelowF64Sse3(const double* src, double* dst, int n, const double* level)
{
    family::raiseMagnitude<LanesF64>(src, dst, n, *level);
}
void clampAbsAboveS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level)
{
    family::limitMagnitude<LanesS16>(src, dst, n, low16(level));
}
void clampAbsBelowS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level)
{
    family::raiseMagnitude<LanesS16>(src, dst, n, low16(level));
}
void clampAbsAboveS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level)
{
    family::limitMagnitude<LanesS32>(src, dst, n, level);
}
void clampAbsBelowS32Sse3(const std::int32_t* src, std::int32_t* dst, int n, int level)
{
    family::raiseMagnitude<LanesS32>(src, dst, n, level);
}

void replaceMagnitudeBelowCS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level,
                                   const std::int16_t* value)
{
    family::complexReplace<LanesCS16>(src, dst, n, low16(level), value, false);
}
void replaceMagnitudeAboveCS16Sse3(const std::int16_t* src, std::int16_t* dst, int n, int level,
                                   const std::int16_t* value)
{
    family::complexReplace<LanesCS16>(src, dst, n, low16(level), value, true);
}
void replaceMagnitudeBelowC32Sse3(const float* src, float* dst, int n, const float* level,
                                  const float* value)
{
    family::complexReplace<LanesC32>(src, dst, n, *level, value, false);
}
void replaceMagnitudeAboveC32Sse3(const float* src, float* dst, int n, const float* level,
                                  const float* value)
{
    family::complexReplace<LanesC32>(src, dst, n, *level, value, true);
}
void replaceMagnitudeBelowC64Sse3(const double* src, double* dst, int n, const double* level,
                                  const double* value)
{
    family::complexReplace<LanesC64>(src, dst, n, *level, value, false);
}
void replaceMagnitudeAboveC64Sse3(const double* src, double* dst, int n, const double* level,
                                  const double* value)
{
    family::complexReplace<LanesC64>(src, dst, n, *level, value, true);
}
void replaceMagnitudeBelowInPlaceC64Sse3(double* srcDst, int n, const double* level,
                                         const double* value)
{
    family::complexReplace<LanesC64>(srcDst, srcDst, n, *level, value, false);
}
void replaceMagnitudeAboveInPlaceC64Sse3(double* srcDst, int n, const double* level,
                                         const double* value)
{
    family::complexReplace<LanesC64>(srcDst, srcDst, n, *level, value, true);
}
void clampMagnitudeCS16Sse3(int level, const std::int16_t* src, std::int16_t* dst, int n, int mode)
{
    family::complexClampCS16<LanesCS16>(low16(level), src, dst, n, mode != 0);
}
void clampMagnitudeC64Sse3(const double* level, const double* src, double* dst, int n, int mode)
{
    family::complexClampC64<LanesC64>(*level, src, dst, n, mode != 0);
}
void clampMagnitudeC32Sse3(const float* level, const float* src, float* dst, int n, int mode)
{
    family::complexClampC32<LanesC32>(*level, src, dst, n, mode == 1);
}
void clampMagnitudeInPlaceC32Sse3(const float* level, float* srcDst, int n, int mode)
{
    family::complexClampC32<LanesC32>(*level, srcDst, srcDst, n, mode == 1);
}
