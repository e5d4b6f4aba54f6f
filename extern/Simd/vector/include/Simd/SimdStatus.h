#pragma once

/** Status of every SIMD entry, of the processor probes and of the SIMD real FFT.

    Zero is success. A negative code is an error, returned before anything was
    written. A positive code reports a condition after the whole operation was
    carried out (special values stored), or, for the processor probes, that the
    information is missing.
*/
enum SimdStatus : int
{
    statusOk = 0,
    statusBadLength = -6,    ///< element count below the minimum
    statusNullPointer = -8,  ///< a required pointer is null
    statusNoMemory = -9,     ///< the FFT work buffer could not be allocated
    statusBadFftOrder = -15, ///< FFT order outside 0..29
    statusBadFftFlag = -16,  ///< FFT scaling flag other than 1, 2, 4 or 8
    statusNotFftSpec = -17,  ///< the identity word of an FFT spec is wrong

    warnSqrtNegative = 3,      ///< a negative value met a square root; NaN stored
    warnDivideByZero = 6,      ///< a divisor was zero; a signed infinity (or NaN) stored
    warnLnZero = 7,            ///< a zero met the logarithm; minus infinity stored
    warnLnNegative = 8,        ///< a negative value met the logarithm; NaN stored
    warnInfiniteArgument = 19, ///< an infinite argument met sine or cosine; NaN stored
    warnNoCpuInfo = 36,        ///< the processor (or its caches) cannot be identified
    warnCacheSizeUnknown = 37, ///< the largest cache size could not be found
};
