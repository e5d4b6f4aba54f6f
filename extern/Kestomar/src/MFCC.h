#pragma once

#include "CTBuffer.h"
#include "CorvFeatureBase.h"

namespace orvkestomar
{

/** Mel-like cepstral coefficients of a magnitude spectrum: 40 triangular bands
    of unit area, the log10 of each band's energy, and the first 26 rows of an
    orthonormal DCT-II over the 40 values. 26 values.

    The band edges are 13 linear ones from 133.33 / scale Hz in steps of 66.67
    Hz, then 29 logarithmic ones by a factor of 1.0711703, and every edge is
    divided by scale once more; so the scale divides the lowest edge twice and,
    with scale 4, the bands run from 8.33 Hz to 1529.88 Hz. Stored feature data
    relies on these exact bands.
*/
class MFCC final : public CorvFeatureBase
{
public:
    static constexpr int numBands = 40;
    static constexpr int numCoefficients = 26;

    /** For spectra of bins magnitudes of a signal at sampleRate. */
    MFCC(int bins, float scale, float sampleRate);

    /** Takes n magnitudes (at most bins). */
    int process(const float* input, int n) override;
    int getNumOutputs() const override { return numCoefficients; }
    int getResult(float* out) const override;

    /** The weights of band m over the bins. */
    const float* getFilter(int m) const noexcept { return filters.getRow(m); }

    /** DCT row j over the 40 band values. */
    const float* getDctRow(int j) const noexcept { return dct.getRow(j); }

    /** The 42 band edges in Hz before the second division by the scale. */
    static void computeBandEdges(float scale, float* edges);

private:
    float scale;
    CTBuffer<float> filters;         ///< numBands x bins
    CTBuffer<float> dct;             ///< numCoefficients x numBands
    CTBuffer<float> energies;        ///< numBands
    CTBuffer<float> coefficients;    ///< numCoefficients
    int supportBegin[numBands] = {}; ///< first bin of band m with a non-zero weight
    int supportEnd[numBands] = {};   ///< one past its last
};

} // namespace orvkestomar
