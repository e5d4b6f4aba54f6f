#pragma once

#include "CTBuffer.h"
#include "FeatureMatrix.h"

namespace orvkestomar
{

/** Beat-synchronous feature summary: one feature row per beat and the cosine
    distances between beats.

    In lag mode it keeps, for every beat, the distances to the next kernel-size
    beats and turns them into a novelty curve (one value per beat that rises
    where the music changes) by sliding a checkerboard kernel along the beats.
    In full mode it keeps the distances between all pairs of beats, from which
    the similarity matrix for section labels and beat matches is taken.

    Both matrices are lag-major: row m, column P + i holds the distance between
    beats i and i + m, P being kernelSize / 2 when the columns are padded and 0
    otherwise. A full-mode summary of B beats holds the triangle of its pairs,
    row m with B - m floats (2 B^2 bytes in all, 415 MB for the 14,400 beats of
    two hours at 120 BPM), which takeSimilarityMatrix hands over without a copy.

    @code
    KestomarFeatSummary summary (KestomarFeatSummary::lagMode, 32, 2.5f);
    summary.computeBeatFeatures (frames, beatTimes, true);
    FeatureMatrix novelty;
    const int length = summary.getNoveltyLength();
    novelty.init (length, length, 1);
    summary.computeNovelty (novelty);
    @endcode
*/
class KestomarFeatSummary
{
public:
    static constexpr int lagMode = 0;
    static constexpr int fullMode = 1;

    /** A summary in lagMode or fullMode with a kernel of kernelSize beats
        (at least 2) tapered to width; std::invalid_argument otherwise. */
    KestomarFeatSummary(int mode, int kernelSize, float width);

    /** Takes for each beat the frame nearest to its time (the earlier on a
        tie), removes the mean row and fills the distance matrix. The beat
        times are the first row of beatTimes (none when it has no row). */
    void computeBeatFeatures(const FeatureMatrix& frames, const CTBuffer<float>& beatTimes,
                             bool padded);

    /** The number of novelty values the kernel can be centred on, counting
        the ones computeNovelty leaves out when unpadded: B - kernelSize / 2 - 1,
        negative for very short beat lists. Stores it. */
    int getNoveltyLength();

    /** Appends the novelty values (lag mode only, std::logic_error otherwise)
        with the times of the beats of the same index to the one-column out:
        getNoveltyLength() values when padded, kernelSize / 2 fewer when not,
        none when that is not positive. */
    void computeNovelty(FeatureMatrix& out);

    /** Copies the lag-major matrix to out, which must have at least as many
        rows and columns (std::invalid_argument otherwise): in full mode as
        similarities, 1 - distance, untouched where no pair exists. With
        transposed set it writes the beat-major distances instead. */
    void getSimilarityMatrix(CTBuffer<float>& out, bool transposed) const;

    /** Full mode only (std::logic_error otherwise): turns the distances into
        similarities, 1 - distance, and moves them to out, which is replaced; the
        summary holds no distances afterwards. The values are those
        getSimilarityMatrix writes, without a second matrix. */
    void takeSimilarityMatrix(CTBuffer<float>& out);

    /** The distance matrix's rows and columns (of a triangle, the first row's length). */
    void getMatrixSize(int& rows, int& columns) const noexcept;

    int getKernelSize() const noexcept { return kernelSize; }
    int getMode() const noexcept { return mode; }
    bool isPadded() const noexcept { return padded; }

    /** The beat rows (mean removed), the distances and the kernel, for
        inspection. */
    const FeatureMatrix& getBeatRows() const noexcept { return beatRows; }
    const CTBuffer<float>& getDistanceMatrix() const noexcept { return distances; }
    const CTBuffer<float>& getKernel() const noexcept { return kernel; }

private:
    int numColumns() const noexcept;
    void computeDistanceMatrix();

    int mode = lagMode;
    int kernelSize = 0;
    float kernelWidth = 0.0f;
    int noveltyLength = 0;
    CTBuffer<float> beatTimes;
    FeatureMatrix beatRows;
    CTBuffer<float> distances;
    CTBuffer<float> kernel;
    CTBuffer<float> meanRow;
    bool padded = false;
    int numBeats = 0;
};

} // namespace orvkestomar
