/*
 * Turns a magnitude spectrum into cepstral coefficients with tables that the constructor makes
 * once. It derives the band edges, fills a row of triangular weights for each band, notes where
 * its non-zero weights begin and end, and builds the scaled cosine rows. process() then reduces
 * the spectrum to logarithmic band energies and projects them on those rows, and getResult()
 * copies out what the latest process() call left.
 */
#include "MFCC.h"

#include <cmath>
#include <cstring>

namespace orvkestomar
{

namespace
{
// Band m spans edges m to m + 2, so neighbours overlap and 40 bands need 42 edges.
constexpr int numEdges = MFCC::numBands + 2;
constexpr int numLinearEdges = 13;
constexpr float linearSpacing = 66.666664f;
constexpr float logSpacing = 1.0711703f;
} // namespace

void MFCC::computeBandEdges(float scaleToUse, float* e)
{
    // The first eight steps are the constants the feature data was made with;
    // they equal the single-precision products i x 66.666664.
    static const float firstSteps[8] = {0.0f,       66.666664f, 133.33333f, 200.0f,
                                        266.66666f, 333.33331f, 400.0f,     466.66666f};
    const float base = 133.3333f / scaleToUse;
    for (int i = 0; i < numLinearEdges; ++i)
        e[i] = base + (i < 8 ? firstSteps[i] : static_cast<float>(i) * linearSpacing);

    float power = 1.0f;
    for (int j = 0; j < numEdges - numLinearEdges; ++j)
    {
        // The factor builds up by repeated multiplication, so its rounding is part of the edges.
        // With scale 4, edge 12 is 833.33 and edge 13 is 833.33 x 1.0711703 = 892.64.
        power *= logSpacing;
        e[numLinearEdges + j] = e[numLinearEdges - 1] * (power < 1e-30f ? 0.0f : power);
    }
}

MFCC::MFCC(int bins, float scaleToUse, float sampleRateToUse)
    : CorvFeatureBase(bins > 0 ? bins : 0, sampleRateToUse), scale(scaleToUse)
{
    filters.allocate(numBands, length);
    dct.allocate(numCoefficients, numBands);
    energies.allocate(1, numBands);
    coefficients.allocate(1, numCoefficients);

    float e[numEdges];
    computeBandEdges(scale, e);

    // The bins spread evenly from 0 to half the sample rate: 2048 bins at 11025 Hz put bin k at k
    // x 2.69 Hz.
    const float binsPerHz = static_cast<float>(length) / (sampleRate * 0.5f);
    for (int m = 0; m < numBands; ++m)
    {
        const float lower = e[m] / scale;
        const float centre = e[m + 1] / scale;
        const float upper = e[m + 2] / scale;
        // A triangle of this height has area 1. With scale 4, band 0 runs from 8.33 to 41.67 Hz
        // and peaks at 0.06.
        const float height = 2.0f / (upper - lower);
        float* w = filters.getRow(m);
        for (int k = 0; k < length; ++k)
        {
            const float f = static_cast<float>(k) / binsPerHz;
            if (lower < f && f <= centre)
                w[k] = height * (f - lower) / (centre - lower);
            else if (centre < f && f < upper)
                w[k] = height * (upper - f) / (upper - centre);
            else
                w[k] = 0.0f;
        }
        // A band too narrow to hit a bin ends with begin and end both at length, so its sum in
        // process() is empty.
        int begin = 0;
        while (begin < length && w[begin] == 0.0f)
            ++begin;
        int end = length;
        while (end > begin && w[end - 1] == 0.0f)
            --end;
        supportBegin[m] = begin;
        supportEnd[m] = end;
    }

    // 1 / sqrt(20) is sqrt(2 / 40), the orthonormal factor for the rows after the first.
    const float norm = 1.0f / std::sqrt(20.0f);
    for (int j = 0; j < numCoefficients; ++j)
    {
        float* row = dct.getRow(j);
        for (int k = 0; k < numBands; ++k)
            row[k] = std::cos(static_cast<float>(j * (2 * k + 1)) * 3.1415927f * 0.5f /
                              static_cast<float>(numBands)) *
                     norm;
    }
    // The constant row needs sqrt(1 / 40) to have unit length, hence the extra factor sqrt(1 / 2).
    vectorOps().vecMulScalar(dct.getRow(0), std::sqrt(2.0f) * 0.5f, numBands);
}

int MFCC::process(const float* input, int n)
{
    if (n > length)
        n = length;
    float* energy = energies.getRow(0);
    float* coefficient = coefficients.getRow(0);
    // Clearing comes before the early return, so an empty input yields zeros and not the previous
    // frame's coefficients.
    std::memset(energy, 0, sizeof(float) * numBands);
    std::memset(coefficient, 0, sizeof(float) * numCoefficients);
    if (n <= 0)
        return 0;

    // Each band sums only its support: outside it the weights are zero, and
    // adding the zero products of finite magnitudes leaves a sum unchanged, so
    // this gives the bits of the sum over every bin at a fraction of the cost.
    for (int m = 0; m < numBands; ++m)
    {
        const float* w = filters.getRow(m);
        // Bins from n on count as silent; if n does not reach the support, the loop is skipped.
        const int end = supportEnd[m] < n ? supportEnd[m] : n;
        float sum = 0.0f;
        for (int k = supportBegin[m]; k < end; ++k)
        {
            const float product = input[k] * w[k];
            sum += product;
        }
        // A band without energy contributes 0 to the cepstrum, not minus infinity.
        energy[m] = sum > 0.0f ? std::log(sum) * log10Factor : sum;
    }

    for (int j = 0; j < numCoefficients; ++j)
    {
        const float* row = dct.getRow(j);
        float sum = 0.0f;
        for (int m = 0; m < numBands; ++m)
            sum += energy[m] * row[m];
        coefficient[j] = sum;
    }
    return 0;
}

int MFCC::getResult(float* out) const
{
    std::memcpy(out, coefficients.getRow(0), sizeof(float) * numCoefficients);
    return 0;
}

} // namespace orvkestomar
