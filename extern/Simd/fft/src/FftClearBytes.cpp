#include "FftClearBytes.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdStatus.h>

// Only checks and calls: the zero fills hold the instructions, so this file
// needs no instruction set beyond the baseline and serves every build.

namespace
{

using ZeroFill = void* (*)(void*, int);

template <ZeroFill zero>
int clearBytes(void* p, int n)
{
    if (p == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    zero(p, n);
    return statusOk;
}

} // namespace

int clearBytesAvx(void* p, int n)
{
    // Up to 2 MiB the streaming fill takes the plain path itself.
    return clearBytes<&zeroBytesStreamingAvx>(p, n);
}

int clearBytesSse41(void* p, int n)
{
    return clearBytes<&zeroBytesSse41>(p, n);
}

int clearBytesSse3(void* p, int n)
{
    return clearBytes<&zeroBytesSse3>(p, n);
}
