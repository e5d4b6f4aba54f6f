#include "KestomarFeatSummary.h"

#include "KestomarNovelty.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace orvkestomar
{

namespace
{
/** Beat rows are appended in steps of this many. */
constexpr int beatRowStep = 200;

/** cosineDistance with the two root sums of squares computed beforehand; the
    same operations in the same order, so the same result to the bit. */
float cosineDistanceWithNorms(const float* a, const float* b, int n, float normA,
                              float normB) noexcept
{
    float dot = 0.0f;
    for (int i = 0; i < n; ++i)
        dot += a[i] * b[i];
    const float product = normA * normB;
    if (product == 0.0f)
        return 0.5f;
    return 1.0f - dot / product;
}

float rootSumOfSquares(const float* a, int n) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i] * a[i];
    return std::sqrt(sum);
}
} // namespace

KestomarFeatSummary::KestomarFeatSummary(int modeToUse, int kernelSizeToUse, float width)
    : mode(modeToUse), kernelSize(kernelSizeToUse), kernelWidth(width)
{
    if (mode != lagMode && mode != fullMode)
        throw std::invalid_argument("feature summary: mode must be lag (0) or full (1)");
    makeCheckerboardKernel(kernel, kernelSize, kernelWidth);
}

int KestomarFeatSummary::numColumns() const noexcept
{
    return numBeats + (padded ? kernelSize / 2 : 0);
}

void KestomarFeatSummary::computeBeatFeatures(const FeatureMatrix& frames,
                                              const CTBuffer<float>& times, bool paddedToUse)
{
    padded = paddedToUse;
    numBeats = times.isEmpty() ? 0 : times.getLength();
    const int numFeatures = frames.getColumns();

    meanRow.allocate(1, numFeatures);
    beatTimes.allocate(1, numBeats);
    if (numBeats > 0)
        std::memcpy(beatTimes.getRow(0), times.getRow(0),
                    sizeof(float) * static_cast<size_t>(numBeats));

    beatRows.init(beatRowStep, beatRowStep, numFeatures);
    // A matrix without frames gives silent (zero) beats rather than reading
    // storage that holds no frame.
    const std::vector<float> silence(static_cast<size_t>(numFeatures), 0.0f);
    float* mean = meanRow.getRow(0);
    for (int i = 0; i < numBeats; ++i)
    {
        const float time = beatTimes.getRow(0)[i];
        const float* frame =
            frames.getCount() > 0 ? frames.getRow(frames.findNearestFrame(time)) : silence.data();
        beatRows.appendRow(frame, time);
        for (int d = 0; d < numFeatures; ++d)
            mean[d] += frame[d];
    }

    if (numBeats > 0)
    {
        const float scale = 1.0f / static_cast<float>(numBeats);
        for (int d = 0; d < numFeatures; ++d)
            mean[d] *= scale;
        for (int i = 0; i < numBeats; ++i)
            vectorOps().vecSubInPlace(beatRows.getRow(i), mean, numFeatures);
    }

    // Row m of the full matrix holds the pairs m apart, columns - m of them: a
    // triangle, at half the memory of the square, which grows with the square of
    // a long file's length.
    const int columns = numColumns();
    if (mode == fullMode)
        distances.allocateTriangle(columns);
    else
        distances.allocate(kernelSize, columns);
    computeDistanceMatrix();
}

void KestomarFeatSummary::computeDistanceMatrix()
{
    const int numFeatures = beatRows.getColumns();
    const int offset = padded ? kernelSize / 2 : 0;
    // Lag mode stops where a beat no longer has kernelSize beats after it.
    const int lastLag = mode == fullMode ? numBeats : kernelSize;

    std::vector<float> norms(static_cast<size_t>(numBeats));
    for (int i = 0; i < numBeats; ++i)
        norms[static_cast<size_t>(i)] = rootSumOfSquares(beatRows.getRow(i), numFeatures);

    // Lag-major, one lag row at a time, so the writes run along a row.
    for (int m = 0; m < lastLag; ++m)
    {
        float* row = distances.getRow(m) + offset;
        const int numPairs = mode == fullMode ? numBeats - m : numBeats - kernelSize;
        for (int i = 0; i < numPairs; ++i)
            row[i] = cosineDistanceWithNorms(beatRows.getRow(i), beatRows.getRow(i + m),
                                             numFeatures, norms[static_cast<size_t>(i)],
                                             norms[static_cast<size_t>(i + m)]);
    }
}

int KestomarFeatSummary::getNoveltyLength()
{
    noveltyLength = numColumns() + (padded ? 0 : kernelSize / 2) - kernelSize - 1;
    return noveltyLength;
}

void KestomarFeatSummary::computeNovelty(FeatureMatrix& out)
{
    if (mode != lagMode)
        throw std::logic_error("feature summary: novelty needs a lag-mode summary");

    const int length = getNoveltyLength();
    const int first = padded ? 0 : kernelSize / 2;
    const int numValues = length - first;
    if (numValues <= 0)
        return;

    // Beat-major copy of the lag rows, so that each kernel row meets one
    // contiguous run of distances.
    const int columns = numColumns();
    CTBuffer<float> byBeat;
    byBeat.allocate(columns, kernelSize);
    for (int m = 0; m < kernelSize; ++m)
    {
        const float* lagRow = distances.getRow(m);
        for (int c = 0; c < columns; ++c)
            byBeat.getRow(c)[m] = lagRow[c];
    }

    for (int i = 0; i < numValues; ++i)
    {
        // The upper triangle of the kernel, diagonal included, over the block
        // of distances that starts at column i.
        float value = 0.0f;
        for (int x = 0; x < kernelSize; ++x)
        {
            const float* d = byBeat.getRow(i + x);
            const float* k = kernel.getRow(x) + x;
            float partial = 0.0f;
            for (int m = 0; m < kernelSize - x; ++m)
                partial += d[m] * k[m];
            value += partial;
        }
        const float negated = -value;
        out.appendRow(&negated, beatTimes.getRow(0)[i]);
    }
}

void KestomarFeatSummary::getSimilarityMatrix(CTBuffer<float>& out, bool transposed) const
{
    const int rows = distances.getNumRows();
    const int columns = distances.getLength();
    const int neededRows = transposed ? columns : rows;
    const int neededLength = transposed ? rows : columns;
    if (out.getNumRows() < neededRows || out.getLength() < neededLength)
        throw std::invalid_argument("feature summary: similarity output too small");

    for (int m = 0; m < rows; ++m)
    {
        const float* source = distances.getRow(m);
        const int count = columns - m;
        if (count <= 0)
            break;
        if (transposed)
        {
            for (int c = 0; c < count; ++c)
                out.getRow(c)[m] = source[c];
            continue;
        }
        float* target = out.getRow(m);
        if (mode == fullMode)
            for (int c = 0; c < count; ++c)
                target[c] = source[c] * -1.0f + 1.0f;
        else
            std::memcpy(target, source, sizeof(float) * static_cast<size_t>(count));
    }
}

void KestomarFeatSummary::takeSimilarityMatrix(CTBuffer<float>& out)
{
    if (mode != fullMode)
        throw std::logic_error("feature summary: only a full-mode summary gives similarities");
    // The same operations as getSimilarityMatrix, in place.
    const int columns = distances.getLength();
    for (int m = 0; m < distances.getNumRows(); ++m)
    {
        float* row = distances.getRow(m);
        for (int c = 0; c < columns - m; ++c)
            row[c] = row[c] * -1.0f + 1.0f;
    }
    out.release();
    out.swap(distances);
}

void KestomarFeatSummary::getMatrixSize(int& rows, int& columns) const noexcept
{
    rows = distances.getNumRows();
    columns = distances.getLength();
}

} // namespace orvkestomar
