#pragma once

#include <Simd/SimdStatus.h>

/** The argument rule every entry shares: pointers first, then the count. */
namespace orvale::simd
{
namespace
{

/** statusNullPointer when any pointer is null, else statusBadLength for n <= 0, else statusOk. */
template <typename... Pointers>
int checkArguments(int n, const Pointers*... pointers)
{
    if (((pointers == nullptr) || ...))
        return statusNullPointer;
    return n <= 0 ? statusBadLength : statusOk;
}

/** Largest n whose byte count 4n still fits the zero fills' 32-bit signed count. */
constexpr int maxZeroCount = 536870911;

} // namespace
} // namespace orvale::simd
