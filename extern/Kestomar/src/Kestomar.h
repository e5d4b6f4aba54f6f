#pragma once

#include "CScopedPtr.h"
#include "CTBuffer.h"
#include "FeatureMatrix.h"
#include "KestomarFeatSummary.h"
#include "LogBassEnergy.h"
#include "MFCC.h"
#include "RMS.h"

#include "Kestomar/KestomarIf.h"

#include "Resample/CBuffSrc.h"
#include "Resample/CFastResample.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CorvfFFT_If;

namespace orvkestomar
{

/** The section-analyser engine behind KestomarIf.

    It owns every buffer and sub-object of one analysis: the resampler that
    brings the input to 11025 Hz, the queue that cuts the resampled audio into
    frames of 4096 samples every 512, the three frame features, the FFT, the
    frame features of the whole recording and, once analysed, the beat list,
    the cue entries and the similarity data.

    Lifecycle: constructed (not initialised), init() once, process() any number
    of times, finishProcess() once (the features are then complete), then any
    number of analyses and queries. The engine's memory comes from the vector
    library's aligned allocator, which createKestomar and destroyKestomar rely
    on. The data members are protected so that the analysis stages and tests
    can reach them.
*/
class Kestomar : public KestomarIf
{
public:
    /** The rate every input is resampled to before framing. */
    static constexpr float internalSampleRate = 11025.0f;
    /** The input rates init() accepts: from 1 Hz (one input sample must not
        resample to more than a block) up to a step of 32768 input samples per
        resampled one (which keeps the resampler's read position in range). */
    static constexpr float minInputRate = 1.0f;
    static constexpr float maxInputRate = 11025.0f * 32768.0f;
    /** The channel counts init() accepts; the bound keeps a wrong count from
        tying up all memory before the allocation fails. */
    static constexpr int maxChannels = 1024;

    Kestomar();
    ~Kestomar() override;

    Kestomar(const Kestomar&) = delete;
    Kestomar& operator=(const Kestomar&) = delete;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    /** Sets the engine up for audio at sampleRate with channels channels: 0;
        2 for an argument out of range (nothing changed); 1 when memory for the
        buffers or the resampler could not be had; 3 when the FFT could not be
        made. Only a 0 leaves the engine initialised. */
    KestomarStatus init(float sampleRate, int channels);

    /** Clears the state flags and releases the FFT, the features, the queue and
        the resampler; the frame features and analysis results stay. */
    void reset();

    KestomarStatus process(const float* const* channels, int numSamples) override;
    KestomarStatus finishProcess() override;
    KestomarStatus analyse(int limit) override;
    KestomarStatus analyseBeats(const std::vector<orvale::PendrelBeat>& beats, int limit) override;
    KestomarStatus analyseWithTracker(BeatSourceIf* source, bool trustSourcePhase,
                                      int limit) override;
    int getBeatPhase() override;
    float getSimilarBeatAt(float t) override;
    float getBestMatchTime(float t0, float t1) override;
    KestomarStatus getResult(KestomarResultIf* result) override;
    void writeFeatures(void* out) override;
    uint64_t getFeatureDataSize() override;
    KestomarStatus readFeatures(const void* in, uint32_t numBytes) override;

    /** The frame features: D values per frame with the frame's centre time. */
    const FeatureMatrix& getFrameFeatures() const noexcept { return frames; }

    /** D, the number of values per frame (28 once initialised). */
    int getNumFeatures() const noexcept { return numFeatures; }

    bool isInitialised() const noexcept { return initialised; }
    bool areFeaturesComplete() const noexcept { return featuresComplete; }
    bool isAnalysed() const noexcept { return analysed; }
    int getEntryLimit() const noexcept { return entryLimit; }

    /** The longest piece of input one resampling step takes. */
    int getMaxInputPerStep() const noexcept { return maxInputPerStep; }

protected:
    /** Resamples one piece of input (at most getMaxInputPerStep() samples),
        queues it and computes every frame that is complete. */
    void processPiece(const float* const* channels, int numSamples);

    /** Computes the features of the mono frame (n time samples, destroyed)
        and appends them with the frame's time. */
    void processFrame(float* frame, int n);

    /** The core of every analysis: novelty, boundary candidates, labels,
        pruned cue entries, the similarity matrix and the similar-beat table of
        the given beats. 0 when the engine is analysed afterwards; 5 when the
        run stopped early (too few beats), the engine then not analysed. */
    KestomarStatus analyseSections(const std::vector<orvale::PendrelBeat>& beats);

    /** Merges neighbouring entries of equal label and thins the entries out
        towards the entry limit (see KestomarLabels.h for the labels). */
    void pruneEntries();

    int frameLength() const noexcept { return static_cast<int>(blockSize / stepFactor); }
    int hopLength() const noexcept { return static_cast<int>(hopBase / stepFactor); }

    // Header words of the feature data last written or read.
    int32_t magicWord = 0;
    int32_t formatVersion = 0;
    int32_t headerFrameCount = 0;

    bool initialised = false;
    bool featuresComplete = false;
    bool analysed = false;
    /** finishProcess has run: the queue is released and no input is taken. */
    bool inputFinished = false;

    int blockSize = 0;
    int hopBase = 0;
    bool snapToDownbeat = true;
    CTBuffer<float> downbeats; ///< beat index of every downbeat, as float
    int downbeatCount = 0;
    float internalRate = internalSampleRate;
    CScopedPtr<CBuffSrc> inputQueue;
    CTBuffer<float> blockBuffer; ///< channels x 16384: one resampled piece
    CTBuffer<float> featureRow;  ///< 1 x D
    CTBuffer<float> analysisWindow;
    float downmixGain = 1.0f;
    FeatureMatrix frames;
    int growthStep = 2000;
    CShrinkableTBuffer<int> entryLabels;
    CShrinkableTBuffer<float> entryTimes;
    CShrinkableTBuffer<int> entryPositions;
    CShrinkableTBuffer<float> entryScores;
    CTBuffer<float> similarity; ///< the triangle of beat pairs, lag-major (row m: pairs m apart)
    int entryLimit = 65536;
    float stepFactor = 0.0f;
    int numChannels = 0;
    float inputRate = 0.0f;
    BeatSourceIf* beatSource = nullptr;
    CScopedPtr<MFCC> mfcc;
    CScopedPtr<LogBassEnergy> logBassEnergy;
    CScopedPtr<RMS> rms;
    CScopedPtr<KestomarFeatSummary> phaseSummary;   ///< estimates the beat phase
    CScopedPtr<KestomarFeatSummary> noveltySummary; ///< lag mode: novelty of a run
    CScopedPtr<KestomarFeatSummary>
        similaritySummary; ///< full mode: its matrix moves to similarity
    CorvfFFT_If* fft = nullptr;
    CScopedPtr<CFastResample> resampler;
    int entryCount = 0;
    CTBuffer<float> monoFrame; ///< 1 x 16384
    int numFeatures = 0;
    int sourceBeatCount = 0;
    CTBuffer<float> sourceBeatTimes;
    int beatCount = 0;
    CTBuffer<float> beatTimes;
    int beatsPerBar = 0;
    /** The bar length the last run pruned with: the beats per bar, halved when
        even. Kept apart so that a repeated run does not halve it again. */
    int pruningBeatsPerBar = 0;
    int beatPhase = 0;
    int labelCount = 0;
    int frameIndex = 0;
    int halfFrame = 0;
    CTBuffer<float> frameBuffer; ///< channels x 16384: one frame read from the queue
    CTBuffer<int> similarBeats;

    /** Channel pointers of the piece being resampled (set up at init, so
        process allocates nothing). */
    std::vector<const float*> pieceChannels;
    int maxInputPerStep = 0;
};

/** Mixes n samples of numChannels frame rows into mono: the sum of all
    channels times 1 / (2 x gain). The sum is halved whatever the channel count
    (a mono input comes out at half level); stored features rely on it. */
void downmixFrame(float* mono, const float* const* frame, float gain, int numChannels, int n);

} // namespace orvkestomar
