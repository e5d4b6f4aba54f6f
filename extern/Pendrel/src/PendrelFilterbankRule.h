#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** The rule behind the beat tracker's filterbanks.

    Each frame size gets triangular bands centred on the FFT bins nearest to
    the frequencies 440 * 2^(k / B) Hz between 30 Hz and 17 kHz (B bands per
    octave, 44.1 kHz), each band normalised to unit sum. The network was
    trained on features made with exactly these bands, so they are derived
    here from the rule instead of being typed in as numbers.

    @code
    auto bands = makePendrelFilterbankBands (1024, 3); // 22 bands, bins 1 .. 326
    @endcode
*/
struct PendrelBandWeights
{
    std::int64_t firstBin = 0;  ///< FFT bin of weights[0]
    std::vector<float> weights; ///< weight i applies to bin firstBin + i; none is 0
};

/** The bands of one frame size (a power of two, 64 to 65536) with bandsPerOctave bands per octave.
 */
std::vector<PendrelBandWeights> makePendrelFilterbankBands(int frameSize, int bandsPerOctave);

/** The table text for the three resolutions (1024, 3), (2048, 6), (4096, 12): a JSON object
    "r" -> "band" -> {"bin": weight}, two-space indents, CR LF line ends, weights written
    with the fewest digits that read back to the same single-precision value. */
std::string makePendrelFilterbankJson();

} // namespace orvale
