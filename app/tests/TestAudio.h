#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <string>

/* Test audio made on the spot: a signal with known transients, written as
   WAV, and turned into MP3 or WMA by Debian's ffmpeg command line. */
namespace testaudio
{

/** Silence, then decaying 1 kHz bursts every half second from burstStart on,
    over a quiet tone that keeps every later block busy. */
juce::AudioBuffer<float> makeBurstSignal(double sampleRate, int numChannels, double seconds);

/** The sample at which the burst number `index` of makeBurstSignal starts. */
int burstStart(double sampleRate, int index);

/** Writes the buffer as a 16-bit WAV file. */
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** True when an ffmpeg executable is on the PATH. */
bool haveFfmpeg();

/** Runs ffmpeg to encode `input` into `output` with the given codec and bit rate. */
bool encodeWithFfmpeg(const juce::File& input, const juce::File& output, const juce::String& codec,
                      const juce::String& bitRate);

/** Reads the whole file through the reader in blocks of `blockSize`. */
juce::AudioBuffer<float> readSequentially(juce::AudioFormatReader& reader, int blockSize);

/** The lag (in samples, within +-maxLag) at which `decoded` best matches
    `original` over the window [start, start + length). */
int bestLag(const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& decoded,
            int start, int length, int maxLag);

/** How a child process ended and what it reported. */
struct ChildReport
{
    bool exitedNormally = false; ///< ended with status 0 (the report written whole)
    std::string text;
};

/** Runs `body` in a forked child (for limits or libraries that must not touch
    this process) and returns the text it gave. The child ends with status 0
    once the text is written, 3 when it could not be; `body` may end the child
    with a status of its own. */
ChildReport runInChild(const std::function<std::string()>& body);

/** A fresh empty folder that deletes itself with the object. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};

} // namespace testaudio
