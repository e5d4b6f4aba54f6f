#pragma once

/** The FFT builds' checked byte clearing, with which set-up may clear the
    record header: statusNullPointer for a null pointer, statusBadLength for
    fewer than one byte (nothing is written then), else the n bytes at p are
    zero and the result is statusOk. Each build clears through the vector
    library's zero fill of its own instruction set (Simd/SimdByteRanges.h);
    the AVX one through the streaming fill above 2 MiB, so that clearing a
    huge range does not evict the cache. Internal to the FFT library and its
    tests. */
extern "C"
{
    int clearBytesAvx(void* p, int n);
    int clearBytesSse41(void* p, int n);
    int clearBytesSse3(void* p, int n);
}
