#pragma once

#include "AnalysisLibraryCalls.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/* The two analysis libraries as stages of a juce::dsp::ProcessorChain.

   prepare() makes a fresh library instance for the ProcessSpec's sample
   rate and channel count (the old one is destroyed, never reused), process()
   hands the block's channels to it. Neither adapter changes the audio or looks
   at the bypass flag. The instances stay alive after the analysis so that the
   section analyser can answer beat queries during playback.

   ProcessorChain::process is noexcept, so the statuses of the creation and of
   the blocks are kept for the driver to read, and an exception thrown by a
   library while a block is processed is caught here and remembered
   (hasFailed()) instead of ending the program. After a block is refused the
   instance gets no further block. The library calls go through a table that
   tests may replace (useCalls()).
*/
namespace orvale::dsp
{

/** Holds a section-analyser instance, made by createKestomar in prepare(). */
class Kestomar : public juce::dsp::ProcessorBase
{
public:
    Kestomar() = default;
    ~Kestomar() override;

    /** Replaces the instance with a fresh one for spec's rate and channel count. */
    void prepare(const juce::dsp::ProcessSpec& spec) override;
    /** Hands the block's samples to KestomarIf::process, while the creation and
        every block before it succeeded. */
    void process(const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** Does nothing: an instance cannot start over. */
    void reset() override;

    /** The held instance, or nullptr before prepare() and after release(); an
        instance whose creation failed may be held all the same. */
    KestomarIf* getInstance() const noexcept { return instance; }
    /** Destroys the held instance, if any. */
    void release() noexcept;
    /** True when a library call in process() threw since the last prepare(). */
    bool hasFailed() const noexcept { return failed; }
    /** True when what it threw was std::bad_alloc: memory ran out. */
    bool ranOutOfMemory() const noexcept { return outOfMemory; }
    /** What createKestomar returned in the last prepare(). */
    KestomarStatus getCreationStatus() const noexcept { return creationStatus; }
    /** The first status other than ok that a block got since the last prepare(). */
    KestomarStatus getInputStatus() const noexcept { return inputStatus; }
    /** The calls from the next prepare() on; the table must outlive their use. */
    void useCalls(const AnalysisLibraryCalls& table) noexcept { calls = &table; }

    Kestomar(const Kestomar&) = delete;
    Kestomar& operator=(const Kestomar&) = delete;

private:
    KestomarIf* instance = nullptr;
    std::vector<const float*> channels;
    bool failed = false;
    bool outOfMemory = false;
    KestomarStatus creationStatus = KestomarStatusCode::ok;
    KestomarStatus inputStatus = KestomarStatusCode::ok;
    const AnalysisLibraryCalls* calls = &libraryCalls();
};

/** Holds a tracker handle, made by createPendrel in prepare(). */
class Pendrel : public juce::dsp::ProcessorBase
{
public:
    Pendrel() = default;
    ~Pendrel() override;

    /** Replaces the instance with a fresh tracker (60 to 240 BPM, default bars); a
        refused rate (below 11,025 Hz) leaves the handle empty. */
    void prepare(const juce::dsp::ProcessSpec& spec) override;
    /** Hands the block's samples to processPendrel, while the handle holds an
        instance and every block before it succeeded. */
    void process(const juce::dsp::ProcessContextReplacing<float>& context) override;
    /** resetPendrel on the handle. */
    void reset() override;

    /** The handle the tracker's plain functions take. */
    PendrelHandle* getHandle() noexcept { return &handle; }
    /** Destroys the instance, if any, and empties the handle. */
    void release() noexcept;
    /** What createPendrel returned in the last prepare(). */
    orvale::PendrelStatus getCreationStatus() const noexcept { return creationStatus; }
    /** The first status other than ok that a block got since the last prepare(). */
    orvale::PendrelStatus getInputStatus() const noexcept { return inputStatus; }
    /** The calls from the next prepare() on; the table must outlive their use. */
    void useCalls(const AnalysisLibraryCalls& table) noexcept { calls = &table; }

    Pendrel(const Pendrel&) = delete;
    Pendrel& operator=(const Pendrel&) = delete;

private:
    PendrelHandle handle = nullptr;
    std::vector<const float*> channels;
    PendrelStatus creationStatus = PendrelStatus::ok;
    PendrelStatus inputStatus = PendrelStatus::ok;
    const AnalysisLibraryCalls* calls = &libraryCalls();
};

} // namespace orvale::dsp
