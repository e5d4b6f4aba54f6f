#pragma once

/** A cheap resampler for non-interleaved multichannel audio by four-point
    interpolation at a fractional read position that advances by a caller-given
    step (input samples per output sample). There is no anti-alias filter.

    Each call consumes a whole input block; the fractional position and the last
    three input samples of every channel carry over, so block boundaries leave
    no trace. Output k of a stream sits at input position k x step - 2: the
    interpolation runs between the second and third of its four points.

    @code
    CFastResample resampler (2, 4096, 1);          // stereo, Hermite mode
    resampler.init (32768);
    int n = resampler.process (in, 32768, out, 44100.f / 11025.f);
    @endcode
*/
class CFastResample
{
public:
    /** mode 1: cubic Hermite with Catmull-Rom tangents; any other: four-point cubic. */
    CFastResample(int numChannels, int maxBlockSize, int mode);
    virtual ~CFastResample();

    CFastResample(const CFastResample&) = delete;
    CFastResample& operator=(const CFastResample&) = delete;

    /** Sets the largest input block and allocates zeroed channel buffers;
        returns 0, or 5000003 for a channel count or block size below 1. Throws
        std::bad_alloc when memory runs out. */
    int init(int maxBlockSize);

    /** Resamples inputSamples samples of every channel; returns the output
        samples written per channel (at most ceil(inputSamples / step)). Throws
        std::invalid_argument, changing nothing, for a block above the largest
        block, a step that is not positive and finite, null pointers, or a call
        before init(). */
    int process(const float* const* input, int inputSamples, float* const* output, float step);

    /** The output samples per channel the next process() of inputSamples
        samples at this step will write. */
    int getNumOutputSamples(int inputSamples, float step) const;

    int getNumChannels() const noexcept { return numChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    float** channelBuffers = nullptr; ///< per channel: 3 history samples, then the block
    int numChannels;
    int maxBlockSize;
    double position = 0.0; ///< read position relative to sample 0 of the current block
    int integerPosition = 0;
    float fraction = 0.f;
    bool hermite;

    void release() noexcept;
};
