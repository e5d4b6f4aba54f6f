#pragma once

namespace orvkestomar
{

/** One feature of an analysis frame: it takes the frame (time samples or
    spectral magnitudes, as the feature needs), computes its values and hands
    them out.

    The engine calls process() once per frame, then getResult() into its row of
    frame features at the feature's offset. Features allocate everything at
    construction; process() allocates nothing.
*/
class CorvFeatureBase
{
public:
    virtual ~CorvFeatureBase() = default;

    /** Computes the feature from n values; 0 when done, 6 when the class has
        no computation of its own. */
    virtual int process(const float* input, int n)
    {
        (void)input;
        (void)n;
        return 6;
    }

    /** The number of values the feature produces per frame (constant). */
    virtual int getNumOutputs() const { return 0; }

    /** Copies getNumOutputs() values to out; 0. */
    virtual int getResult(float* out) const
    {
        (void)out;
        return 0;
    }

protected:
    CorvFeatureBase(int lengthToUse, float sampleRateToUse)
        : length(lengthToUse), sampleRate(sampleRateToUse)
    {
    }

    int length;       ///< bins or samples the feature is made for
    float sampleRate; ///< of the analysed signal
};

/** Logarithms of the features are taken as the single-precision natural
    logarithm times this single-precision 1 / ln 10, which keeps the stored
    features identical to those computed before. */
constexpr float log10Factor = 0.43429449f;

} // namespace orvkestomar
