#pragma once

/** A multichannel input queue that turns variable-size blocks into overlapping
    fixed-size frames without copying every block.

    The caller hands a block over by reference (setInput), reads frames that may
    span the queued samples and that block (read), consumes a hop (advance), and
    at the end of the block lets the queue copy only the block's unread rest
    into its per-channel rings (flush).

    @code
    CBuffSrc queue;
    queue.init (channels, 16384, 0, true);
    queue.setInput (block, blockLength);
    while (queue.read (frame, 4096))
        queue.advance (512);
    queue.flush();
    @endcode

    The pending block belongs to the caller and must stay valid and unchanged
    until the next flush(), setInput() or reset().
*/
class CBuffSrc
{
public:
    CBuffSrc() = default;
    virtual ~CBuffSrc();

    CBuffSrc(const CBuffSrc&) = delete;
    CBuffSrc& operator=(const CBuffSrc&) = delete;

    /** Builds the rings (or keeps them when channels and capacity are
        unchanged), drops any pending block and leaves initialFill samples in
        every ring: zeros when clear is set, else what the ring held (zeros for a
        new ring). False for channels or capacity below 1, a capacity above
        2^30, or an initialFill outside 0 .. capacity. */
    bool init(int numChannels, int capacity, int initialFill, bool clear);

    /** Flushes the previous block, then makes channels the pending block. False,
        keeping the previous block pending, when channels is null, frames is
        negative, the queue has no rings, or the previous block's rest does not
        fit (consume more, then try again). */
    bool setInput(const float* const* channels, int frames);

    /** Copies the first n samples of the queue to each channel's output without
        consuming them; false (nothing copied) unless the queue holds n. */
    bool read(float* const* output, int n) const;

    /** Consumes n samples, from the rings first; false (nothing consumed) for
        n below 0 or above what the queue holds. */
    bool advance(int n);

    /** Copies and consumes everything in the rings (not the pending block);
        returns the samples per channel copied. */
    int readAll(float* const* output);

    /** Copies the pending block's unread rest into the rings and forgets the
        block. False, changing nothing, when the rings would hold more than the
        capacity, or when there are no rings. */
    bool flush();

    /** Empties and zeroes every ring and forgets the pending block; with
        freeAll also releases everything, as just constructed. */
    bool reset(bool freeAll);

    /** Samples in the rings, and in the whole queue (rings plus pending rest). */
    int getNumQueued() const noexcept;
    int getNumAvailable() const noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getCapacity() const noexcept { return capacity; }

private:
    struct Ring
    {
        int readIndex = 0;
        int count = 0;  ///< samples held; a full ring is told apart from an empty one
        int length = 0; ///< a power of two
        int mask = 0;
        float* data = nullptr;
    };

    int numChannels = 0;
    int capacity = 0; ///< the requested capacity: the most the rings are allowed to hold
    int pendingRead = 0;
    int pendingFrames = 0;
    const float** pendingChannels = nullptr;
    Ring* rings = nullptr;

    void releaseAll() noexcept;
    void forgetPending() noexcept;
};
