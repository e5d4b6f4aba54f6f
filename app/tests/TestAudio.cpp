/*
 * Makes decaying bursts at known sample positions, stores them as WAV, has ffmpeg encode them,
 * reads a file back in blocks and finds by correlation how far the decoded copy is shifted.
 * Writing, encoding and forking report failure through their return value: false, or a report with
 * exitedNormally unset.
 */
#include "TestAudio.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace testaudio
{

namespace
{
constexpr double firstBurstSeconds = 0.25;
constexpr double burstSpacingSeconds = 0.5;
} // namespace

// Each start is worked out from the index, so rounding errors do not add up: at 44100 Hz burst 1
// starts at 0.75 * 44100 = 33075.
int burstStart(double sampleRate, int index)
{
    return int(std::lround((firstBurstSeconds + burstSpacingSeconds * index) * sampleRate));
}

juce::AudioBuffer<float> makeBurstSignal(double sampleRate, int numChannels, double seconds)
{
    const int length = int(std::lround(seconds * sampleRate));
    juce::AudioBuffer<float> audio(numChannels, length);
    audio.clear();
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = audio.getWritePointer(c);
        // The tone starts with the first burst, so the file opens with silence.
        for (int i = burstStart(sampleRate, 0); i < length; ++i)
            out[i] = float(0.05 * std::sin(twoPi * (220.0 + 110.0 * c) * i / sampleRate));
        for (int b = 0; burstStart(sampleRate, b) < length; ++b)
        {
            // With a 10 ms time constant a burst has all but died out at its 0.1 s cut. Its peak
            // stays below 0.7 + 0.05 with the tone, so a 16-bit file does not clip.
            const int start = burstStart(sampleRate, b);
            for (int i = 0; i < int(0.1 * sampleRate) && start + i < length; ++i)
                out[start + i] += float(0.7 * std::exp(-i / (0.01 * sampleRate)) *
                                        std::sin(twoPi * 1000.0 * i / sampleRate));
        }
    }
    return audio;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // FileOutputStream appends to an existing file, so an older one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // now owned by the writer
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

bool haveFfmpeg()
{
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
    for (const auto& dir : juce::StringArray::fromTokens(path, ":", ""))
        if (dir.isNotEmpty() && juce::File(dir).getChildFile("ffmpeg").existsAsFile())
            return true;
    return false;
}

bool encodeWithFfmpeg(const juce::File& input, const juce::File& output, const juce::String& codec,
                      const juce::String& bitRate)
{
    output.deleteFile();
    juce::ChildProcess ffmpeg;
    const juce::StringArray args{
        "ffmpeg", "-nostdin", "-hide_banner",          "-loglevel", "error",
        "-y",     "-i",       input.getFullPathName(), "-c:a",      codec,
        "-b:a",   bitRate,    output.getFullPathName()};
    if (!ffmpeg.start(args, juce::ChildProcess::wantStdErr))
        return false;
    // Reading to the end before waiting keeps ffmpeg from blocking on a full pipe. Any text at
    // this log level fails the encode, even with exit code 0.
    const juce::String errors = ffmpeg.readAllProcessOutput();
    return ffmpeg.waitForProcessToFinish(60000) && ffmpeg.getExitCode() == 0 &&
           output.getSize() > 0 && errors.isEmpty();
}

juce::AudioBuffer<float> readSequentially(juce::AudioFormatReader& reader, int blockSize)
{
    const int length = int(reader.lengthInSamples);
    juce::AudioBuffer<float> audio((int)reader.numChannels, length);
    // The last block is shortened: 1000 samples in blocks of 300 give 300, 300, 300 and 100.
    // blockSize must be positive, or the loop would not advance.
    for (int start = 0; start < length; start += blockSize)
        reader.read(&audio, start, juce::jmin(blockSize, length - start), start, true, true);
    return audio;
}

// Correlates channel 0 only, without normalising. A positive lag means decoded runs late, as
// original[i] is paired with decoded[i + lag]. Ties keep the lowest lag, so a silent window gives
// -maxLag.
int bestLag(const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& decoded,
            int start, int length, int maxLag)
{
    int best = 0;
    double bestScore = -1.0e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (int i = start; i < start + length; ++i)
        {
            const int j = i + lag;
            if (i < 0 || i >= original.getNumSamples() || j < 0 || j >= decoded.getNumSamples())
                continue;
            score += double(original.getSample(0, i)) * decoded.getSample(0, j);
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// CTest runs tests as parallel processes: the process id keeps their folders apart,
// since two processes could otherwise pick the same free name before either creates it.
ScratchFolder::ScratchFolder()
    : folder(
          juce::File::getSpecialLocation(juce::File::tempDirectory)
              .getNonexistentChildFile("orv-app-tests-" + juce::String(int(getpid())), "", false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

ChildReport runInChild(const std::function<std::string()>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        const std::string text = body();
        const bool written = write(pipeEnds[1], text.data(), text.size()) == ssize_t(text.size());
        // _exit skips the static destructors and exit handlers inherited from the parent.
        _exit(written ? 0 : 3);
    }
    // The parent's copy of the write end must be closed, or read would never see the end of the
    // text.
    close(pipeEnds[1]);
    ChildReport report;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        report.text.append(chunk, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after reading, so a long text cannot stall the child on a full pipe. After a
    // failed fork no writer is left and the read loop ends at once.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return {};
    report.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return report;
}

} // namespace testaudio
