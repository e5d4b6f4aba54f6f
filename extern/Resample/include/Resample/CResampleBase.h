#pragma once

#include <cstddef>

/** A streaming sample-rate converter for interleaved multichannel frames.

    A polyphase windowed-sinc filter (a Kaiser-windowed sinc tabulated at 256
    points per input-sample interval, read with linear interpolation) is centred
    on a fractional read position that advances by inRate / outRate input frames
    per output frame. Output frame j of a stream is the filtered input at input
    position j x inRate / outRate exactly: there is no timing delay. The price is
    latency: a call emits only the frames whose filter reach is covered, so the
    output count trails the input by about getHistoryFrames() input frames.

    Blocks may have any size from 0 up to the largest block given at
    construction. Samples are float for CResampleFloat and int16_t (Q15) for
    CResampleInt; the pointers of process(), processFixedOutput() and
    setInput() carry that element type.

    @code
    CResampleBase* resampler = nullptr;
    createResampleInstance (&resampler, 16, 1024, 2, 0);   // float, stereo
    resampler->setRates (0.0, 48000.f, 44100.f);
    int frames = resampler->process (in, out, 48000.f, 44100.f, 2, 1024);
    destroyResampleInstance (&resampler);
    @endcode

    Instances come from the aligned allocator, like every other buffer of the
    vector library; they are created and destroyed through ResampleFactory.h.
*/
class CResampleBase
{
public:
    virtual ~CResampleBase();

    CResampleBase(const CResampleBase&) = delete;
    CResampleBase& operator=(const CResampleBase&) = delete;

    /** Appends inputFrames interleaved frames and writes every output frame that
        has become computable to output; returns the frames written. Throws
        std::invalid_argument (and changes nothing) for a block above the
        largest block, a channel count other than the constructed one, rates
        that are not positive and finite, a ratio whose history does not fit the
        buffers, or a call before init(). */
    virtual int process(const void* input, void* output, float inRate, float outRate, int channels,
                        int inputFrames);

    /** Clears the history and starts a new stream; buffers, filter and gain stay. */
    virtual int reset();

    /** Replaces the history with frames interleaved frames from frame 0;
        0, or 5000003 for a channel count other than the constructed one or more
        frames than the largest block. */
    virtual int setInput(const void* input, int channels, int frames);

    /** The frames the next process() with inputFrames frames will return. */
    virtual int getNumOutputSamples(int inputFrames, float inRate, float outRate) const;

    /** Allocates the buffers and builds the filter; 0, or 1000001 on failure. */
    virtual int init() = 0;

    /** Releases the buffers. */
    virtual void deinit() = 0;

    /** Input frames to pass so that the next processFixedOutput() can deliver
        outputFrames frames (counting the frames it carries from earlier calls). */
    int getNumInputSamplesNeeded(int outputFrames, float inRate, float outRate) const;

    /** Runs process() into a staging buffer and delivers exactly outputFrames
        frames when enough are there, carrying the surplus to the next call;
        returns the frames delivered. */
    int processFixedOutput(const void* input, void* output, float inRate, float outRate,
                           int channels, int inputFrames, int outputFrames);

    /** reset(), then sizes the history for the ratio and puts the read position
        startPosition frames after the first input frame. Throws
        std::invalid_argument for rates the buffers cannot serve. */
    void setRates(double startPosition, float inRate, float outRate);

    /** True when a stream at these rates fits the buffers of this instance. */
    bool supportsRates(float inRate, float outRate) const;

    /** Factor applied to every output sample (0.99 until changed). */
    void setOutputGain(float gain) noexcept { outputGain = gain; }
    float getOutputGain() const noexcept { return outputGain; }

    /** Frames of history kept behind the read position (grows for downsampling). */
    int getHistoryFrames() const noexcept { return historyFrames; }

    /** Output frames waiting in the staging buffer for the next fixed-output call. */
    int getCarriedFrames() const noexcept { return carriedFrames; }

    int getInterpolatorLength() const noexcept { return interpolatorLength; }
    int getMaxBlockFrames() const noexcept { return maxBlockFrames; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The windowed sinc's cutoff as a fraction of the input Nyquist frequency. */
    float getCutoff() const noexcept { return cutoff; }

    /** sin(pi x cutoff) / (pi x), 1 at x = 0. */
    float sincKernel(float x) const;

    /** The Kaiser window at tap i of n (i from 0 at the centre to n - 1). */
    float kaiserWindow(int i, int n) const;

    /** The modified Bessel function of order 0 by its power series. */
    static float besselI0(float x);

    /** Instances live in the vector library's aligned memory. */
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

protected:
    /** Fills the filter table and its differences for count entries. */
    virtual void buildFilter(int count) = 0;

    /** Writes outputCount frames of every channel, the first at read position
        startPosition, each further one positionStep frames on. */
    virtual void interpolate(void* output, int outputCount, double startPosition,
                             double positionStep, int phaseStep, float gain) = 0;

    /** The read-position advance per output frame for ratio r = outRate / inRate. */
    virtual double positionStepFor(float ratio) const = 0;

    /** Allocates the history, zeroed; throws std::bad_alloc. */
    void allocateHistory();
    void releaseHistory() noexcept;
    void allocateStaging();
    void releaseStaging() noexcept;

    /** Element index of frame f, channel 0, in the history allocation. */
    std::ptrdiff_t frameIndex(int frame) const noexcept
    {
        return static_cast<std::ptrdiff_t>(historyOffset) +
               static_cast<std::ptrdiff_t>(frame) * numChannels;
    }
    char* frameBytes(int frame) const noexcept
    {
        return static_cast<char*>(historyAlloc) +
               frameIndex(frame) * static_cast<std::ptrdiff_t>(elementSize);
    }

    /** Output frames for m newly available frames at ratio r. */
    static int countOutputs(int available, float ratio);

    /** The history the ratio needs (never below the current one). */
    int historyFor(float ratio) const;

    /** True when a history of the given frames, with the history start moved
        reserveFramesUsed frames back into the reserve, keeps every access of a
        stream at this ratio inside the allocation. */
    bool fits(int history, int reserveFramesUsed, float ratio) const;

    void checkRates(float inRate, float outRate, const char* operation) const;

    const int interpolatorLength; ///< L
    const int maxBlockFrames;     ///< M
    const int numChannels;        ///< C
    const std::size_t elementSize;

    int filterLength;          ///< entries of the filter table: 256 L
    int historyFrames;         ///< S
    int writeFrame;            ///< W
    int readFrame;             ///< R
    int phasesPerZeroCrossing; ///< table entries per input-sample interval
    int pendingFrames;         ///< Q
    int halfSpan;              ///< L + 1
    int reserveUsed;           ///< elements the history start has moved back into the reserve
    int reserveSize;           ///< elements of reserve in front of the history start
    int bufferSize;            ///< elements behind the initial history start
    bool firstBlock;
    float cutoff;
    float kaiserBeta;
    float outputGain;
    double position; ///< P: read position in frames from the history start
    int carriedFrames;
    int stagingCapacity; ///< elements
    void* staging;
    void* historyAlloc; ///< start of the history allocation (the reserve begins here)
    int historyOffset;  ///< elements from historyAlloc to frame 0

    /** Sets up the state for interpolator length L (1 to 120), blocks of at most
        maxBlockFrames frames, numChannels interleaved channels and samples of
        elementSize bytes. No buffers yet: init() allocates them. */
    CResampleBase(int interpolatorLength, int maxBlockFrames, int numChannels,
                  std::size_t elementSize);
};
