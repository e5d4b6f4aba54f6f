#pragma once

#include "Algorithms/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** One band of the beat tracker's filterbanks: consecutive FFT bins from
    firstBin on, each with its weight; the weights add up to 1.

    The band energy of a magnitude spectrum m is the dot product of the weights
    with m[firstBin], m[firstBin + 1], ...
*/
struct PendrelFilterBand
{
    std::int64_t firstBin = 0;
    Vector<float> weights; ///< weight i applies to bin firstBin + i
};

/** The bands of one frame size, lowest band first. */
using PendrelFilterBandList = std::vector<PendrelFilterBand>;

/** The band lists of the three frame sizes 1024, 2048 and 4096. */
using PendrelFilterbanks = std::array<PendrelFilterBandList, 3>;

/** The filterbank table as JSON text: keys "0" .. "2" (frame size), then "0" .. (band), then
    bin number -> weight. Built once, on first use, from the filterbank rule. */
const std::string& pendrelFilterbankJson();

/** Reads bands 0 .. numBands[r] - 1 of each resolution r from a table text. Throws the JSON
    library's errors for text that is not JSON or a level that is not an object,
    std::invalid_argument / std::out_of_range for a bin key that is not a decimal int, and
    std::runtime_error for a missing band, an empty band or bins that are not consecutive. */
PendrelFilterbanks readPendrelFilterbanks(const std::string& jsonText,
                                          const std::array<int, 3>& numBands);

} // namespace orvale
