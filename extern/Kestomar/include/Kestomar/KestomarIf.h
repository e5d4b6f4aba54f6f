#pragma once

#include "Kestomar/KestomarResultIf.h"
#include "Kestomar/KestomarStatus.h"
#include "Pendrel/PendrelBeat.h"

#include <cstdint>
#include <vector>

class BeatSourceIf;

/** The section analyser, as its caller sees it.

    An engine is made by createKestomar() for one sample rate and channel count.
    The caller hands it the audio block by block (process), ends the input
    (finishProcess), asks for a section analysis with a beat list (analyseBeats)
    and reads the cue points through a result object (getResult). Afterwards the
    engine answers beat queries for the analysed beat list. The frame features
    can be stored and read back instead of being computed from audio again.

    @code
    KestomarIf* engine = nullptr;
    if (createKestomar (&engine, 44100.0f, 2) == KestomarStatusCode::ok)
    {
        while (reading)
            engine->process (channels, 1024);
        engine->finishProcess();
        engine->analyseBeats (beats, 10);
        engine->getResult (result);
    }
    destroyKestomar (&engine);
    @endcode

    An engine takes no locks: one thread uses it at a time.
*/
class KestomarIf
{
public:
    /** Takes numSamples samples of every channel (one non-null pointer per
        channel). Blocks of any length are accepted; long blocks are taken in
        pieces. 2 for a null array or pointer or numSamples <= 0, 3 when not
        initialised, 10 after finishProcess. */
    virtual KestomarStatus process(const float* const* channels, int numSamples) = 0;

    /** Ends the input: what is still queued becomes one last frame and the
        features are complete. 3 when not initialised, 7 when analysed, 10 when
        the input has already ended. */
    virtual KestomarStatus finishProcess() = 0;

    /** Analyses with the feature frames themselves as beats. */
    virtual KestomarStatus analyse(int limit) = 0;

    /** Analyses the given beats, keeping about limit cue entries (limit > 0
        replaces the stored limit). 4 before the features are complete. */
    virtual KestomarStatus analyseBeats(const std::vector<orvale::PendrelBeat>& beats,
                                        int limit) = 0;

    /** Analyses the bar grid of a beat source (or of the feature frames when
        source is null). 4, 8 or 9 when no analysis can start; 2 for a source
        whose phase lies outside its beats or whose bar length is negative. */
    virtual KestomarStatus analyseWithTracker(BeatSourceIf* source, bool trustSourcePhase,
                                              int limit) = 0;

    /** The beat phase of the last analysis; -1 when not analysed. */
    virtual int getBeatPhase() = 0;

    /** The index of the most similar beat (in another section) of the first
        beat after t, or of beat 0 when no beat is later; -1 when the engine is
        not analysed. */
    virtual float getSimilarBeatAt(float t) = 0;

    /** The time of the beat that best matches the beat after t0 inside the
        section holding the beat after t1; t0 itself (so a jump there goes
        nowhere) when the engine is not analysed. */
    virtual float getBestMatchTime(float t0, float t1) = 0;

    /** Copies the cue entries into result, an object from createKestomarResult.
        2 for a null or foreign object, 3 when not analysed (result unchanged). */
    virtual KestomarStatus getResult(KestomarResultIf* result) = 0;

    /** Writes getFeatureDataSize() bytes of feature data; nothing while the
        features are incomplete. */
    virtual void writeFeatures(void* out) = 0;

    /** The size of the feature data in bytes; 0 while the features are
        incomplete. */
    virtual uint64_t getFeatureDataSize() = 0;

    /** Appends the frames of stored feature data of numBytes bytes. 6 for data
        that is not valid (nothing appended, features then incomplete), 3 on an
        engine that was never initialised, 2 for a null pointer. */
    virtual KestomarStatus readFeatures(const void* in, uint32_t numBytes) = 0;

    virtual ~KestomarIf() = default;
};
