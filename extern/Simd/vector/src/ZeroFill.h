#pragma once

/** The builds' byte-range zero fills behind simdZero (and the FFT set-up's
    header clearing). Not part of the public interface: no argument checks,
    bytes >= 1; each returns dst. */
extern "C"
{
    void* zeroBytesSse3(void* dst, int bytes);
    void* zeroBytesSse41(void* dst, int bytes);
    void* zeroBytesAvx(void* dst, int bytes);
    /** Non-temporal above 2 MiB when the range also exceeds the largest cache. */
    void* zeroBytesStreamingAvx(void* dst, int bytes);
}
