#pragma once

#include "PendrelFilterbank.h"

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/Downmixer.h"
#include "Algorithms/Fft.h"
#include "Algorithms/Hopping.h"
#include "Algorithms/SampleRingBuffer.h"
#include "Algorithms/Vector.h"
#include "Resample/Resampler.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvale
{

/** The caller's audio format for the beat tracker's front end. */
struct PendrelFrontEndSpec
{
    float sampleRate = 44100.0f;      ///< Hz of the caller's audio (11,025 and up in the tracker)
    std::int64_t maxBlockSize = 4096; ///< largest block the caller passes, samples per channel
};

/** The beat tracker's spectral front end: turns audio of any rate and channel
    count, block by block, into feature frames of 320 floats, one every 10 ms,
    frame n centred on the caller's signal at n x 10 ms.

    The audio is down-mixed, resampled to 44.1 kHz when needed, delayed by 157
    samples and cut into 4096-sample blocks with a hop of 441. Each frame holds,
    for the frame sizes 1024, 2048 and 4096 in turn, log10(1 + band energy) of
    the filterbank bands and their positive change over 1, 1 and 2 frames:

      values 0-21, 22-43     energies and changes, frame size 1024
      values 44-89, 90-135   the same for 2048
      values 136-227, 228-319 the same for 4096

    The network was trained on frames made by this very code, so every step
    here is part of the model's contract.

    @code
    PendrelFrontEnd frontEnd;
    frontEnd.prepare ({ 48000.0f, 1024 });
    std::vector<float> features;
    frontEnd.process (block, features);   // appends 0 or more frames
    frontEnd.flush (features, true);      // the frames up to the signal's end
    @endcode
*/
class PendrelFrontEnd
{
public:
    static constexpr int numResolutions = 3;
    static constexpr std::array<int, 3> fftSizes = {1024, 2048, 4096};
    static constexpr std::array<int, 3> numBands = {22, 46, 92};
    static constexpr std::array<int, 3> diffLags = {1, 1, 2};
    static constexpr int featuresPerFrame = 2 * (22 + 46 + 92);
    static constexpr int hopSize = 441;
    static constexpr int analysisBlockSize = 4096;
    static constexpr int initialLatency = 157;
    static constexpr float internalSampleRate = 44100.0f;

    /** Loads the filterbanks from the embedded table (throws its reading errors). */
    PendrelFrontEnd();

    /** Sizes everything for the caller's rate and block size; call once. Throws
        std::runtime_error ("Cannot prepare, ...") for a rate that is not
        positive and finite or a block size outside 1 .. 2^24. */
    void prepare(PendrelFrontEndSpec spec);

    /** Appends the frames that the block completes. Throws std::runtime_error
        ("Cannot process, ...") before prepare and for a block without channels,
        with a null channel or with other than 1 .. maxBlockSize samples. */
    void process(AudioBlockView<const float> block, std::vector<float>& features);

    /** Feeds zeros to complete the frames that cover the signal received so
        far. A final flush ends the signal; after a non-final one the next block
        continues it as if the flush had not happened (the frames it appended
        are the caller's to drop). */
    void flush(std::vector<float>& features, bool isFinal);

    /** Forgets all signal; the next block starts a new signal at time 0. */
    void reset();

    /** (whole frames in the list, values per frame). */
    static std::pair<std::uint64_t, int> getFeatureShape(const std::vector<float>& features);

    /** The bands of resolution r (0, 1, 2). */
    const PendrelFilterBandList& getFilterBands(int r) const;

private:
    void loadFilterbanks();
    void appendFrame(std::vector<float>& features);
    /** Fills the frame that starts at frameStart, resolution after resolution. */
    void appendResolutions(std::vector<float>& features, std::size_t frameStart);
    /** Writes the numBands[r] band energies of resolution r of the current block. */
    void computeBandEnergies(float* energies, int r);

    PendrelFrontEndSpec spec;
    bool prepared = false;
    bool started = false;
    Vector<float> monoBuffer;
    Downmixer downmixer;
    Resampler resampler;
    bool resampling = false;
    bool resamplerBypass = false;
    Vector<float> resampledBuffer;
    SampleRingBuffer ring;
    int hopsToSkip = 0;
    Vector<float> hopBuffer;
    Hopping hopping;
    Vector<float> frameBuffer;
    std::array<Fft, 3> ffts;
    ComplexAudioBlock<float> spectrum;
    Vector<float> magnitudes;
    Vector<float> silence;
    PendrelFilterbanks filterBands;

    // What a non-final flush puts back afterwards; members, so that repeated
    // flushes reuse their storage.
    SampleRingBuffer savedRing;
    Hopping savedHopping;
};

} // namespace orvale
