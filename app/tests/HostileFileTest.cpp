// Files from anywhere: crafted and damaged headers of every kind the readers
// once trusted, each with the outcome and the reason the analysis must give,
// and the formats the check accepts read back sample for sample.

#include "AnalysisDriver.h"
#include "CheckedAudioFormat.h"
#include "TestAudio.h"
#include "TestMusic.h"

#include <OrvTest/CraftedAudio.h>

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>

using namespace crafted;
using testaudio::ScratchFolder;

namespace
{

Bytes quietTone(int frames)
{
    return pcm16(tone(frames));
}

Bytes stereoWav(const Bytes& data, int64_t announced = -1)
{
    return wavFile({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", data, announced}});
}

// Peak resident memory of the process so far, in MB.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct CraftedCase
{
    const char* name; // also the file name: its extension matters
    std::function<Bytes()> make;
    AnalysisOutcome expected;
    const char* reasonPart;
};

// One row per way a header once fooled a reader, grouped as they were found.
const CraftedCase craftedCases[] = {
    // A sample size the reader divides by, or a frame too big for its buffer.
    {"zero-bits.aiff",
     [] {
         return aiffFile({{"COMM", commBody(2, 10, 0, 44100)}});
     },
     AnalysisOutcome::corruptHeader, "sample size is 0 bits"},
    {"seven-bits.aiff",
     [] {
         return aiffFile({{"COMM", commBody(1, 10, 7, 44100)}});
     },
     AnalysisOutcome::unsupportedFormat, "7-bit"},
    {"huge-frame.aiff",
     [] {
         return aiffFile({{"COMM", commBody(2, 10, 0xFFFF, 44100)}});
     },
     AnalysisOutcome::unsupportedFormat, "65535-bit"},
    {"many-channels.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 300, 44100, 16)}, {"data", Bytes(600)}});
     },
     AnalysisOutcome::unsupportedFormat, "300 channels"},
    {"no-channels.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 0, 44100, 16)}, {"data", Bytes(600)}});
     },
     AnalysisOutcome::corruptHeader, "0 channels"},

    // Sample sizes the reader never writes.
    {"twelve-bits.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 2, 44100, 12, 4)}, {"data", Bytes(400)}});
     },
     AnalysisOutcome::unsupportedFormat, "12-bit"},
    {"twenty-bits.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 1, 44100, 20, 3)}, {"data", Bytes(300)}});
     },
     AnalysisOutcome::unsupportedFormat, "20-bit"},
    {"thirty-one-bits.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 1, 44100, 31, 4)}, {"data", Bytes(400)}});
     },
     AnalysisOutcome::unsupportedFormat, "31-bit"},
    {"sixty-four-bits.aiff",
     [] {
         return aiffFile({{"COMM", commBody(1, 10, 64, 44100)}, {"SSND", ssndBody(Bytes(80))}});
     },
     AnalysisOutcome::unsupportedFormat, "64-bit"},
    {"no-sound-chunk.aiff",
     [] {
         return aiffFile({{"COMM", commBody(2, 882000, 16, 44100)}});
     },
     AnalysisOutcome::corruptHeader, "no sound data chunk"},

    // Lengths and sizes the file does not hold.
    {"huge-data-size.wav", [] { return stereoWav(quietTone(20000), 0xFFFFFFFF); },
     AnalysisOutcome::truncated,
     "announces 1073741823 sample frames but the file holds only 20000"},
    {"huge-frame-count.aiff",
     []
     {
         return aiffFile({{"COMM", commBody(2, 0x7FFFFFFF, 16, 44100)},
                          {"SSND", ssndBody(pcm16(tone(20000), true))}});
     },
     AnalysisOutcome::truncated,
     "announces 2147483647 sample frames but the file holds only 20000"},
    {"huge-rf64.wav",
     []
     {
         return rf64File(
             1ull << 40, 1ull << 40,
             {{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", quietTone(20000), 0xFFFFFFFF}});
     },
     AnalysisOutcome::truncated, "but the file holds only 20000"},
    {"huge-bext.wav",
     []
     {
         return wavFile({{"fmt ", fmtBody(1, 2, 44100, 16)},
                         {"bext", Bytes(100, 'x'), 0x7FFFFFF0},
                         {"data", quietTone(1000)}});
     },
     AnalysisOutcome::corruptHeader, "'bext' chunk announces 2147483632 bytes"},
    {"one-hertz.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 2, 1, 16)}, {"data", Bytes(4000)}});
     },
     AnalysisOutcome::unsupportedFormat, "sample rate of 1 Hz"},
    {"zero-hertz.aiff",
     [] {
         return aiffFile({{"COMM", commBody(1, 10, 16, 0)}, {"SSND", ssndBody(Bytes(20))}});
     },
     AnalysisOutcome::corruptHeader, "0 Hz"},
    {"ssnd-offset.aiff",
     []
     {
         Bytes ssnd = ssndBody(Bytes(40));
         ssnd[3] = 0xF0; // an offset of 240 bytes into a chunk of 48
         return aiffFile({{"COMM", commBody(1, 10, 16, 44100)}, {"SSND", ssnd}});
     },
     AnalysisOutcome::corruptHeader, "offset of 240 bytes"},

    // Nothing there.
    {"no-data-chunk.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 2, 44100, 16)}});
     },
     AnalysisOutcome::corruptHeader, "no data chunk"},
    {"cut-in-header.wav",
     []
     {
         Bytes file = stereoWav(quietTone(100));
         file.resize(30);
         return file;
     },
     AnalysisOutcome::corruptHeader, "'fmt ' chunk announces 16 bytes but only 10 bytes follow"},
    {"empty.wav", [] { return Bytes(); }, AnalysisOutcome::unsupportedFormat, "empty"},
    {"no-samples.wav", [] { return stereoWav({}); }, AnalysisOutcome::noMusic, "no samples"},

    // Formats and encodings that are not read, each named.
    {"float64.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(3, 1, 44100, 64)}, {"data", Bytes(800)}});
     },
     AnalysisOutcome::unsupportedFormat, "64-bit float"},
    {"mulaw.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(7, 1, 8000, 8)}, {"data", Bytes(800)}});
     },
     AnalysisOutcome::unsupportedFormat, "mu-law"},
    {"flac.wav", [] { return Bytes{'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3, 4, 5, 6, 7, 8}; },
     AnalysisOutcome::unsupportedFormat, "FLAC"},
    {"ulaw.aiff",
     []
     {
         return aiffFile(
             {{"COMM", commBody(1, 10, 16, 8000, "ulaw")}, {"SSND", ssndBody(Bytes(20))}}, true);
     },
     AnalysisOutcome::unsupportedFormat, "'ulaw'"},
    {"wave-named.aiff", [] { return stereoWav(quietTone(100)); },
     AnalysisOutcome::unsupportedFormat, "named as AIFF but holds WAV data"},
    {"song.flac", [] { return stereoWav(quietTone(100)); }, AnalysisOutcome::unsupportedFormat,
     "files named .flac are not read"},
    {"text.mp3", [] { return Bytes{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}; },
     AnalysisOutcome::unsupportedFormat, "no MP3 or WMA audio"},
    {"block-align.wav",
     [] {
         return wavFile({{"fmt ", fmtBody(1, 2, 44100, 16, 6)}, {"data", Bytes(600)}});
     },
     AnalysisOutcome::corruptHeader, "block alignment of 6 bytes"},

    // Two formats for one set of samples: either may be wrong.
    {"two-formats.wav",
     []
     {
         return wavFile({{"fmt ", fmtBody(1, 2, 44100, 16)},
                         {"fmt ", fmtBody(1, 1, 44100, 16)},
                         {"data", quietTone(1000)}});
     },
     AnalysisOutcome::corruptHeader, "a second format chunk ('fmt ') at byte 36"},
    {"same-format-twice.wav",
     []
     {
         return wavFile({{"fmt ", fmtBody(1, 2, 44100, 16)},
                         {"fmt ", fmtBody(1, 2, 44100, 16)},
                         {"data", quietTone(1000)}});
     },
     AnalysisOutcome::corruptHeader, "a second format chunk ('fmt ')"},
    {"two-comm.aiff",
     []
     {
         return aiffFile({{"COMM", commBody(2, 10, 16, 44100)},
                          {"COMM", commBody(1, 20, 16, 44100)},
                          {"SSND", ssndBody(Bytes(40))}});
     },
     AnalysisOutcome::corruptHeader, "a second common chunk (COMM) at byte 38"},
};

class HostileFile : public testing::Test
{
protected:
    juce::File write(const char* name, const Bytes& bytes)
    {
        const juce::File file = scratch.file(name);
        EXPECT_TRUE(file.create().wasOk());
        EXPECT_TRUE(bytes.empty() || file.replaceWithData(bytes.data(), bytes.size()));
        return file;
    }

    AnalysisOutcome analyse(const juce::File& file)
    {
        AnalysisProgress progress;
        return analyseAudioFile(*state, file, progress);
    }

    ScratchFolder scratch;
    AnalysisStatePtr state{createAnalysisState()};
};

// Each crafted file ends with its own outcome and a reason that names the
// field and the numbers; what is read never exceeds what the file holds, and
// no file costs memory on the scale of what its header claims.
TEST_F(HostileFile, everyCraftedHeaderGetsItsOutcomeAndReason)
{
    const double startMegabytes = peakMegabytes();
    for (const auto& c : craftedCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make();
        const juce::File file = write(c.name, bytes);
        const AnalysisOutcome outcome = analyse(file);

        EXPECT_STREQ(getOutcomeName(outcome), getOutcomeName(c.expected));
        EXPECT_TRUE(state->getOutcomeReason().contains(c.reasonPart)) << state->getOutcomeReason();
        const AudioFileInfo info = state->getAudioFileInfo();
        EXPECT_LE(info.lengthInSamples * std::max(1, info.numChannels), (int64_t)bytes.size());
        EXPECT_TRUE(state->getBeatTimes().empty());
        EXPECT_LT(peakMegabytes() - startMegabytes, 200.0);
    }
}

// What is not a regular file is never opened for reading: a pipe would block.
TEST_F(HostileFile, pathsThatAreNoFilesAreRefusedWithoutOpening)
{
    const juce::File folder = scratch.file("folder.wav");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const juce::File pipe = scratch.file("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::File file;
        AnalysisOutcome expected;
        const char* reasonPart;
    } cases[] = {
        {scratch.file("missing.wav"), AnalysisOutcome::notFound, "does not exist"},
        {folder, AnalysisOutcome::notRegularFile, "a folder"},
        {pipe, AnalysisOutcome::notRegularFile, "a named pipe"},
        {juce::File("/dev/zero"), AnalysisOutcome::notRegularFile, "a device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFullPathName());
        EXPECT_STREQ(getOutcomeName(analyse(c.file)), getOutcomeName(c.expected));
        EXPECT_TRUE(state->getOutcomeReason().contains(c.reasonPart)) << state->getOutcomeReason();
        EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 0);
    }
}

// Runs `work` on a thread of its own without the capabilities that let root
// read any file; capabilities belong to a thread on Linux, so the rest of the
// process keeps them. For any other user this takes nothing away.
template <typename Work>
void withoutReadOverride(Work work)
{
    std::thread thread(
        [&work]
        {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
            ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
            for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
            ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
            work();
        });
    thread.join();
}

TEST_F(HostileFile, unreadableFileHasItsOwnOutcome)
{
    const juce::File file = write("locked.wav", stereoWav(quietTone(100)));
    ASSERT_EQ(chmod(file.getFullPathName().toRawUTF8(), 0), 0);
    AnalysisOutcome outcome = AnalysisOutcome::completed;
    withoutReadOverride([&] { outcome = analyse(file); });
    EXPECT_EQ(outcome, AnalysisOutcome::noPermission);
    EXPECT_EQ(state->getOutcomeReason(), "There is no permission to read the file.");
}

// A file cut short is analysed over what it holds, never padded: its beats
// stop where its music does, and the result says it was truncated.
TEST_F(HostileFile, truncatedMusicIsAnalysedOverTheDataPresent)
{
    constexpr double seconds = 12.0;
    constexpr int keptFrames = 8 * 44100;
    const auto song = testmusic::makeDrumSong(44100.0, 2, seconds, 120.0);
    std::vector<float> interleaved;
    for (int i = 0; i < keptFrames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back(song.getSample(c, i));
    const juce::File file =
        write("cut.wav", stereoWav(pcm16(interleaved), int64_t(seconds * 44100) * 4));

    EXPECT_EQ(analyse(file), AnalysisOutcome::truncated);
    EXPECT_TRUE(state->getOutcomeReason().contains("announces 529200 sample frames but the file "
                                                   "holds only 352800"))
        << state->getOutcomeReason();
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, keptFrames);
    const auto& beats = state->getTrackedBeats();
    ASSERT_GE(beats.size(), 12u);
    EXPECT_LE(beats.back().time, 8.0f);
}

// Silence, a constant signal and noise hold no music: no beats, and an outcome
// of their own; music at -40 dBFS keeps every beat it has at full level.
TEST_F(HostileFile, silenceConstantAndNoiseGiveNoBeats)
{
    constexpr int frames = 8 * 44100;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noise(size_t(frames) * 2);
    for (auto& s : noise)
        s = uniform(random);
    const struct
    {
        const char* name;
        std::vector<float> samples;
    } cases[] = {
        {"silence.wav", std::vector<float>(size_t(frames) * 2, 0.0f)},
        {"constant.wav", std::vector<float>(size_t(frames) * 2, 0.5f)},
        {"noise.wav", noise},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(analyse(write(c.name, stereoWav(pcm16(c.samples)))), AnalysisOutcome::noMusic);
        EXPECT_TRUE(state->getTrackedBeats().empty());
        EXPECT_TRUE(state->getOutcomeReason().contains("No beat was found"));
        EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, frames);
    }

    // The drum song's beats fall every half second from 0 s on; all but the
    // first and the last must be found at both levels.
    const auto song = testmusic::makeDrumSong(44100.0, 2, 20.0, 120.0);
    for (float gain : {1.0f, 0.01f})
    {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        std::vector<float> samples;
        for (int i = 0; i < song.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                samples.push_back(song.getSample(c, i) * gain);
        ASSERT_EQ(analyse(write("song.wav", stereoWav(pcm16(samples)))),
                  AnalysisOutcome::completed);
        const auto& beats = state->getTrackedBeats();
        for (int k = 1; k < 39; ++k)
        {
            const float truth = 0.5f * float(k);
            const bool found = std::any_of(beats.begin(), beats.end(),
                                           [truth](const auto& beat)
                                           { return std::abs(beat.time - truth) <= 0.07f; });
            EXPECT_TRUE(found) << "beat at " << truth << " s";
        }
    }
}

//==============================================================================
// Files whose headers are sound but whose contents are not what the analysis
// can take as they stand: rates the tracker refuses, samples that are not
// numbers, compressed files cut short. Each with the outcome and the reason it
// must give, and whether the music in it must still be heard.

constexpr double songSeconds = 12.0;

std::vector<float> interleavedSong(double rate, double seconds = songSeconds)
{
    const auto song = testmusic::makeDrumSong(rate, 2, seconds, 120.0);
    std::vector<float> samples;
    for (int i = 0; i < song.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            samples.push_back(song.getSample(c, i));
    return samples;
}

Bytes floatWav(const std::vector<float>& interleaved, uint32_t rate)
{
    Bytes data;
    for (float s : interleaved)
    {
        uint32_t word;
        std::memcpy(&word, &s, 4);
        putLe(data, word, 4);
    }
    return wavFile({{"fmt ", fmtBody(3, 2, rate, 32)}, {"data", data}});
}

Bytes pcmWav(const std::vector<float>& interleaved, uint32_t rate)
{
    return wavFile({{"fmt ", fmtBody(1, 2, rate, 16)}, {"data", pcm16(interleaved)}});
}

Bytes loadBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(file.loadFileAsData(block));
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return Bytes(data, data + block.getSize());
}

// The song encoded by Debian's ffmpeg, of which only the first `keptShare` of
// the bytes is kept.
Bytes encodedSong(const ScratchFolder& scratch, double rate, const char* codec, const char* bitRate,
                  const char* extension, double keptShare = 1.0)
{
    const juce::File wav = scratch.file("source.wav");
    const Bytes source = pcmWav(interleavedSong(rate), uint32_t(rate));
    EXPECT_TRUE(wav.replaceWithData(source.data(), source.size()));
    const juce::File encoded = scratch.file(juce::String("encoded") + extension);
    EXPECT_TRUE(testaudio::encodeWithFfmpeg(wav, encoded, codec, bitRate));
    Bytes bytes = loadBytes(encoded);
    bytes.resize(size_t(double(bytes.size()) * keptShare));
    return bytes;
}

// Without its Info tag an MP3 counts no frames.
Bytes untagged(Bytes bytes)
{
    const auto tag =
        std::search(bytes.begin(), bytes.end(), std::begin("Info"), std::end("Info") - 1);
    EXPECT_NE(tag, bytes.end());
    if (tag != bytes.end())
        std::copy_n("Junk", 4, tag);
    return bytes;
}

// `count` bytes from `share` of the way in on overwritten with random ones, as
// a damaged disk or download leaves them.
Bytes overwritten(Bytes bytes, double share, size_t count)
{
    std::mt19937 random(11);
    const auto start = size_t(double(bytes.size()) * share);
    for (size_t i = start; i < std::min(bytes.size(), start + count); ++i)
        bytes[i] = uint8_t(random());
    return bytes;
}

Bytes withRandomBytesAfter(Bytes bytes, size_t count)
{
    std::mt19937 random(13);
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(uint8_t(random()));
    return bytes;
}

// An ID3v2.4 tag with a footer, as some taggers append it at the end, holding
// a picture of `pictureBytes` bytes.
Bytes withPictureTagAfter(Bytes bytes, uint32_t pictureBytes)
{
    const auto syncSafe = [](Bytes& out, uint32_t n)
    {
        for (int shift = 21; shift >= 0; shift -= 7)
            out.push_back(uint8_t((n >> shift) & 0x7F));
    };
    Bytes frame{'A', 'P', 'I', 'C'};
    const Bytes head{0, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0};
    syncSafe(frame, uint32_t(head.size()) + pictureBytes);
    frame.insert(frame.end(), {0, 0});
    frame.insert(frame.end(), head.begin(), head.end());
    frame = withRandomBytesAfter(frame, pictureBytes);
    for (const char* id : {"ID3", "3DI"})
    {
        bytes.insert(bytes.end(), id, id + 3);
        bytes.insert(bytes.end(), {4, 0, 0x10});
        syncSafe(bytes, uint32_t(frame.size()));
        if (id[0] == 'I')
            bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// The song with the right channel the left one upside down.
std::vector<float> inAntiphase(std::vector<float> interleaved)
{
    for (size_t i = 1; i < interleaved.size(); i += 2)
        interleaved[i] = -interleaved[i - 1];
    return interleaved;
}

struct ContentCase
{
    const char* name;
    std::function<Bytes(const ScratchFolder&)> make;
    AnalysisOutcome expected;
    const char* reason; // a part of the reason; "" when there must be none
    bool hearsTheMusic; // the song's beats are found (else none are)
    bool compressed;    // made by ffmpeg
};

const ContentCase contentCases[] = {
    {"nan-last.wav",
     [](const ScratchFolder&)
     {
         auto samples = interleavedSong(44100.0);
         samples.back() = std::numeric_limits<float>::quiet_NaN();
         return floatWav(samples, 44100);
     },
     AnalysisOutcome::completed, "1 sample was not a finite number and was read as silence.", true,
     false},
    {"not-finite.wav",
     [](const ScratchFolder&)
     {
         auto samples = interleavedSong(44100.0);
         samples[2 * 44100] = std::numeric_limits<float>::quiet_NaN();
         samples[2 * 5 * 44100 + 1] = std::numeric_limits<float>::infinity();
         samples[2 * 9 * 44100] = -std::numeric_limits<float>::infinity();
         return floatWav(samples, 44100);
     },
     AnalysisOutcome::completed, "3 samples were not finite numbers and were read as silence.",
     true, false},
    {"rate-8000.wav", [](const ScratchFolder&) { return pcmWav(interleavedSong(8000.0), 8000); },
     AnalysisOutcome::unsupportedFormat,
     "Unsupported format: a sample rate of 8000 Hz (the beat tracker takes 11025 to 384000 Hz).",
     false, false},
    {"rate-11024.aiff",
     [](const ScratchFolder&)
     {
         const auto samples = interleavedSong(11024.0);
         return aiffFile({{"COMM", commBody(2, uint32_t(samples.size() / 2), 16, 11024)},
                          {"SSND", ssndBody(pcm16(samples, true))}});
     },
     AnalysisOutcome::unsupportedFormat, "a sample rate of 11024 Hz (the beat tracker takes", false,
     false},
    {"rate-11025.wav", [](const ScratchFolder&) { return pcmWav(interleavedSong(11025.0), 11025); },
     AnalysisOutcome::completed, "", true, false},
    {"rate-8000.mp3",
     [](const ScratchFolder& scratch)
     { return encodedSong(scratch, 8000.0, "libmp3lame", "32k", ".mp3"); },
     AnalysisOutcome::unsupportedFormat, "a sample rate of 8000 Hz (the beat tracker takes", false,
     true},
    {"whole.mp3",
     [](const ScratchFolder& scratch)
     { return encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"); },
     AnalysisOutcome::completed, "", true, true},
    {"half.mp3",
     [](const ScratchFolder& scratch)
     { return encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3", 0.5); },
     AnalysisOutcome::truncated, "the MP3 header announces 461 frames but the file holds only 230",
     true, true},
    {"end-cut.mp3",
     [](const ScratchFolder& scratch)
     { return encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3", 0.97); },
     AnalysisOutcome::truncated, "the MP3 header announces 461 frames", true, true},
    {"cut-untagged.mp3",
     [](const ScratchFolder& scratch)
     {
         // It counts no frames, and ends inside one.
         return untagged(encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3", 0.6));
     },
     AnalysisOutcome::truncated, "the last MP3 frame holds only", true, true},
    {"whole.wma",
     [](const ScratchFolder& scratch)
     { return encodedSong(scratch, 44100.0, "wmav2", "128k", ".wma"); },
     AnalysisOutcome::completed, "", true, true},
    {"half.wma",
     [](const ScratchFolder& scratch)
     { return encodedSong(scratch, 44100.0, "wmav2", "128k", ".wma", 0.5); },
     AnalysisOutcome::truncated, "the WMA header announces", true, true},

    // Damage inside: the file is whole, but part of its audio cannot be decoded.
    {"damaged-inside.wma",
     [](const ScratchFolder& scratch)
     { return overwritten(encodedSong(scratch, 44100.0, "wmav2", "128k", ".wma"), 0.4, 50000); },
     AnalysisOutcome::truncated, "Damaged: the WMA header announces 12.0 s of audio, but only",
     true, true},
    {"damaged-inside.mp3",
     [](const ScratchFolder& scratch) {
         return overwritten(encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"), 0.4,
                            50000);
     },
     AnalysisOutcome::truncated, "the MP3 header announces 461 frames but the file holds only",
     true, true},
    {"damaged-inside-untagged.mp3",
     [](const ScratchFolder& scratch)
     {
         return overwritten(untagged(encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3")),
                            0.4, 50000);
     },
     AnalysisOutcome::truncated, "bytes inside the MP3 stream could not be decoded, about", true,
     true},

    // Data after the last frame is no audio, and no reason to refuse the frames before it.
    {"megabyte-after.mp3",
     [](const ScratchFolder& scratch)
     {
         return withRandomBytesAfter(encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"),
                                     1 << 20);
     },
     AnalysisOutcome::completed, "", true, true},
    {"picture-tag-after.mp3",
     [](const ScratchFolder& scratch)
     {
         return withPictureTagAfter(encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"),
                                    1200 * 1000);
     },
     AnalysisOutcome::completed, "", true, true},
    {"megabyte-after-untagged.mp3",
     [](const ScratchFolder& scratch)
     {
         return withRandomBytesAfter(
             untagged(encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3")), 1 << 20);
     },
     AnalysisOutcome::completed, "", true, true},

    // A recording that was never finished: no RIFF size, and no data size either.
    {"riff-size-zero.wav",
     [](const ScratchFolder&)
     {
         return wavFile(
             {{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", pcm16(interleavedSong(44100.0))}}, 0);
     },
     AnalysisOutcome::completed, "", true, false},
    {"unfinished.wav",
     [](const ScratchFolder&)
     {
         return wavFile(
             {{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", pcm16(interleavedSong(44100.0)), 0}}, 0);
     },
     AnalysisOutcome::completed, "", true, false},

    // Channels that cancel out when mixed: the reason says so.
    {"antiphase.wav",
     [](const ScratchFolder&) { return pcmWav(inAntiphase(interleavedSong(44100.0)), 44100); },
     AnalysisOutcome::noMusic, "the file's channels are in antiphase and cancel each other out",
     false, false},
};

TEST_F(HostileFile, damagedContentGetsItsOutcomeAndReason)
{
    const bool haveFfmpeg = testaudio::haveFfmpeg();
    for (const auto& c : contentCases)
    {
        SCOPED_TRACE(c.name);
        if (c.compressed && !haveFfmpeg)
            continue;
        const AnalysisOutcome outcome = analyse(write(c.name, c.make(scratch)));
        EXPECT_STREQ(getOutcomeName(outcome), getOutcomeName(c.expected));
        const juce::String reason = state->getOutcomeReason();
        if (*c.reason == 0)
        {
            EXPECT_TRUE(reason.isEmpty()) << reason;
        }
        else
        {
            EXPECT_TRUE(reason.contains(c.reason)) << reason;
        }

        const auto& beats = state->getTrackedBeats();
        if (c.hearsTheMusic)
        {
            EXPECT_GE(beats.size(), 8u);
        }
        else
        {
            EXPECT_TRUE(beats.empty());
        }
        // A refused rate keeps the file's info: it can still be shown and played.
        EXPECT_GT(state->getAudioFileInfo().sampleRate, 0.0);
    }
}

// A file that is cut short while it is analysed ends where its data does, as
// `truncated` with the length analysed, never with the missing part taken as
// silence; and no read goes back to the start of the file for what is gone.
TEST_F(HostileFile, aFileCutShortWhileItIsReadEndsWhereItsDataDoes)
{
    constexpr int cutAfterBlocks = 4;
    constexpr int64_t songFrames = int64_t(songSeconds * 44100);
    const struct
    {
        const char* name;
        std::function<Bytes(const ScratchFolder&)> make;
        std::function<int64_t(int64_t)> keptBytes; // of the file's size
        int64_t lengthFrom, lengthTo;              // the length the analysis must end with
        bool compressed;
    } cases[] = {
        {"to-nothing.wav",
         [](const ScratchFolder&) { return pcmWav(interleavedSong(44100.0), 44100); },
         [](int64_t) { return int64_t(0); }, cutAfterBlocks * 1024, cutAfterBlocks * 1024, false},
        {"to-a-quarter.wav",
         [](const ScratchFolder&) { return pcmWav(interleavedSong(44100.0), 44100); },
         [](int64_t size) { return 44 + (size - 44) / 4; }, songFrames / 4, songFrames / 4, false},
        {"to-a-quarter.mp3",
         [](const ScratchFolder& scratch)
         { return encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"); },
         [](int64_t size) { return size / 4; }, songFrames / 5, songFrames * 3 / 10, true},
        {"to-a-quarter.wma",
         [](const ScratchFolder& scratch)
         { return encodedSong(scratch, 44100.0, "wmav2", "128k", ".wma"); },
         [](int64_t size) { return size / 4; }, songFrames / 5, songFrames * 3 / 10, true},
    };
    const bool haveFfmpeg = testaudio::haveFfmpeg();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.compressed && !haveFfmpeg)
            continue;
        const Bytes bytes = c.make(scratch);
        const juce::File file = write(c.name, bytes);
        const int64_t kept = c.keptBytes(int64_t(bytes.size()));

        AnalysisProgress progress;
        int blocks = 0;
        progress.onProgress = [&]
        {
            if (++blocks == cutAfterBlocks)
            {
                ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), kept), 0);
            }
        };
        EXPECT_EQ(analyseAudioFile(*state, file, progress), AnalysisOutcome::truncated);
        EXPECT_TRUE(state->getOutcomeReason().contains("cut short while it was read"))
            << state->getOutcomeReason();
        const int64_t length = state->getAudioFileInfo().lengthInSamples;
        EXPECT_GE(length, c.lengthFrom);
        EXPECT_LE(length, c.lengthTo);
        // Not a block more than the data held was handed over.
        EXPECT_LE(blocks, int((std::max<int64_t>(length, cutAfterBlocks * 1024) + 1023) / 1024));
    }
}

// A file that is moved or deleted while it is analysed still holds all its
// bytes for the reader that has it open: it is read to its end.
TEST_F(HostileFile, aFileMovedOrDeletedWhileItIsReadIsReadToItsEnd)
{
    constexpr int64_t songFrames = int64_t(songSeconds * 44100);
    const struct
    {
        const char* name;
        std::function<Bytes(const ScratchFolder&)> make;
        bool deleted; // else moved
        bool compressed;
    } cases[] = {
        {"moved.wav", [](const ScratchFolder&) { return pcmWav(interleavedSong(44100.0), 44100); },
         false, false},
        {"deleted.wav",
         [](const ScratchFolder&) { return pcmWav(interleavedSong(44100.0), 44100); }, true, false},
        {"moved.mp3",
         [](const ScratchFolder& scratch)
         { return encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"); },
         false, true},
        {"deleted.mp3",
         [](const ScratchFolder& scratch)
         { return encodedSong(scratch, 44100.0, "libmp3lame", "128k", ".mp3"); },
         true, true},
        {"moved.wma",
         [](const ScratchFolder& scratch)
         { return encodedSong(scratch, 44100.0, "wmav2", "128k", ".wma"); },
         false, true},
        {"deleted.wma",
         [](const ScratchFolder& scratch)
         { return encodedSong(scratch, 44100.0, "wmav2", "128k", ".wma"); },
         true, true},
    };
    const bool haveFfmpeg = testaudio::haveFfmpeg();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.compressed && !haveFfmpeg)
            continue;
        const juce::File file = write(c.name, c.make(scratch));
        AnalysisProgress progress;
        int blocks = 0;
        progress.onProgress = [&]
        {
            if (++blocks != 2)
                return;
            if (c.deleted)
            {
                EXPECT_TRUE(file.deleteFile());
            }
            else
            {
                EXPECT_TRUE(file.moveFileTo(scratch.file(juce::String("elsewhere-") + c.name)));
            }
        };
        EXPECT_STREQ(getOutcomeName(analyseAudioFile(*state, file, progress)), "completed")
            << state->getOutcomeReason();
        EXPECT_EQ(state->getOutcomeReason(), "");
        EXPECT_GE(state->getAudioFileInfo().lengthInSamples, songFrames);
        EXPECT_GE(state->getTrackedBeats().size(), 20u);
    }
}

// A header may announce far more audio than the file holds on the disk (a
// sparse file); whether its analysis fits in memory is known from the header,
// and a length that cannot fit is refused before a block is read, with a
// reason that says what fits.
TEST_F(HostileFile, aLengthThatCannotFitIsRefusedBeforeAnyBlock)
{
    // A terabyte of 8-bit mono at 11,025 Hz, some 27,700 hours: more than any
    // machine's memory can analyse.
    constexpr uint64_t dataBytes = uint64_t(1) << 40;
    const Bytes header =
        rf64File(dataBytes + 100, dataBytes,
                 {{"fmt ", fmtBody(1, 1, 11025, 8)}, {"data", Bytes(), 0xFFFFFFFF}});
    const juce::File file = write("terabyte.wav", header);
    ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), off_t(header.size() + dataBytes)), 0);

    const double startMegabytes = peakMegabytes();
    AnalysisProgress progress;
    int blocks = 0;
    progress.onProgress = [&blocks] { ++blocks; };
    EXPECT_EQ(analyseAudioFile(*state, file, progress), AnalysisOutcome::outOfMemory);
    const juce::String reason = state->getOutcomeReason();
    EXPECT_TRUE(reason.startsWith("There is not enough memory to analyse this file: its "))
        << reason;
    EXPECT_TRUE(reason.contains(" hours of audio need about ")) << reason;
    EXPECT_TRUE(reason.contains(" can be used here, enough for about ")) << reason;
    EXPECT_EQ(blocks, 0);
    EXPECT_LT(peakMegabytes() - startMegabytes, 50.0);
    // It can still be shown and played.
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, int64_t(dataBytes));
    EXPECT_TRUE(state->getTrackedBeats().empty());
}

// A path is anything the system can resolve: a loop of links is named as such,
// and a relative name whose absolute form is longer than one system call takes
// is read all the same.
TEST_F(HostileFile, linkLoopsAndLongPathsGetTheRightOutcome)
{
    const juce::File loop = scratch.file("loop.wav");
    ASSERT_EQ(symlink("loop-back.wav", loop.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(symlink("loop.wav", scratch.file("loop-back.wav").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(analyse(loop), AnalysisOutcome::notRegularFile);
    EXPECT_EQ(state->getOutcomeReason(),
              "The path runs into a loop of symbolic links, so it leads to no file.");

    // 24 folders of 200-letter names: about 4,900 bytes of path.
    const juce::String name = juce::String::repeatedString("f", 200);
    // The folders are made and removed through descriptors: no single call
    // takes their whole path.
    std::vector<int> folders{
        open(scratch.file("").getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY)};
    std::vector<juce::String> parts;
    juce::String deep = scratch.file("").getFullPathName();
    for (int level = 0; level < 24 && folders.back() >= 0; ++level)
    {
        parts.push_back(juce::String(level) + name);
        EXPECT_EQ(mkdirat(folders.back(), parts.back().toRawUTF8(), 0700), 0);
        folders.push_back(openat(folders.back(), parts.back().toRawUTF8(), O_RDONLY | O_DIRECTORY));
        deep += "/" + parts.back();
    }
    ASSERT_GE(folders.back(), 0);
    const Bytes song = pcmWav(interleavedSong(44100.0), 44100);
    const int out = openat(folders.back(), "song.wav", O_WRONLY | O_CREAT, 0600);
    EXPECT_GE(out, 0);
    EXPECT_EQ(::write(out, song.data(), song.size()), ssize_t(song.size()));
    close(out);
    EXPECT_GT(deep.length(), PATH_MAX);

    EXPECT_STREQ(getOutcomeName(analyse(juce::File(deep + "/song.wav"))), "completed")
        << state->getOutcomeReason();
    EXPECT_GE(state->getTrackedBeats().size(), 20u);
    EXPECT_EQ(analyse(juce::File(deep + "/missing.wav")), AnalysisOutcome::notFound);
    EXPECT_EQ(state->getOutcomeReason(), "The file does not exist.");

    EXPECT_EQ(unlinkat(folders.back(), "song.wav", 0), 0);
    for (size_t level = parts.size(); level-- > 0;)
    {
        close(folders[level + 1]);
        EXPECT_EQ(unlinkat(folders[level], parts[level].toRawUTF8(), AT_REMOVEDIR), 0);
    }
    close(folders.front());
}

//==============================================================================
// The formats the check accepts, read back through the reader it hands out.
struct AcceptedFormat
{
    const char* name;
    std::function<Bytes(const std::vector<float>&)> encode; // mono samples in, file out
    float tolerance; // the quantisation step, and our encoder's scale of 2^(bits-1) - 1
};

Bytes encodeWav(uint16_t tag, int bits, const std::vector<float>& samples, bool extensible = false)
{
    Bytes data;
    for (float s : samples)
    {
        if (tag == 3)
        {
            uint32_t word;
            std::memcpy(&word, &s, 4);
            putLe(data, word, 4);
        }
        else if (bits == 8)
            data.push_back(uint8_t(std::lround(s * 127.0f) + 128));
        else
            putLe(data, uint64_t(std::llround(double(s) * double((1ll << (bits - 1)) - 1))),
                  bits / 8);
    }
    const Bytes format = extensible ? extensibleFmtBody(tag, 1, 48000, uint16_t(bits))
                                    : fmtBody(tag, 1, 48000, uint16_t(bits));
    return wavFile({{"LIST", Bytes(7, 'i')}, {"fmt ", format}, {"data", data}});
}

const AcceptedFormat acceptedFormats[] = {
    {"pcm8.wav", [](const auto& s) { return encodeWav(1, 8, s); }, 1.5f / 128.0f},
    {"pcm16.wav", [](const auto& s) { return encodeWav(1, 16, s); }, 1.5f / 32768.0f},
    {"pcm24.wav", [](const auto& s) { return encodeWav(1, 24, s); }, 1.0e-6f},
    {"pcm32.wav", [](const auto& s) { return encodeWav(1, 32, s); }, 1.0e-6f},
    {"float.wav", [](const auto& s) { return encodeWav(3, 32, s); }, 0.0f},
    {"extensible.wav", [](const auto& s) { return encodeWav(1, 24, s, true); }, 1.0e-6f},
    {"rf64.wav",
     [](const auto& s)
     {
         const Bytes data = pcm16(s);
         return rf64File(data.size() + 60, data.size(),
                         {{"fmt ", fmtBody(1, 1, 48000, 16)}, {"data", data, 0xFFFFFFFF}});
     },
     1.5f / 32768.0f},
    {"pcm16.aiff",
     [](const auto& s)
     {
         return aiffFile({{"COMM", commBody(1, uint32_t(s.size()), 16, 48000)},
                          {"SSND", ssndBody(pcm16(s, true), 6)}});
     },
     1.5f / 32768.0f},
    {"sowt.aif",
     [](const auto& s)
     {
         return aiffFile({{"COMM", commBody(1, uint32_t(s.size()), 16, 48000, "sowt")},
                          {"SSND", ssndBody(pcm16(s))}},
                         true);
     },
     1.5f / 32768.0f},
    {"fl32.aiff",
     [](const auto& s)
     {
         Bytes data;
         for (float v : s)
         {
             uint32_t word;
             std::memcpy(&word, &v, 4);
             putBe(data, word, 4);
         }
         return aiffFile({{"COMM", commBody(1, uint32_t(s.size()), 32, 48000, "fl32")},
                          {"SSND", ssndBody(data)}},
                         true);
     },
     0.0f},
};

TEST_F(HostileFile, acceptedFormatsReadBackAsWritten)
{
    std::vector<float> samples(3001);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.9f * float(std::sin(0.0123 * double(i) * double(i % 7 + 1)));

    for (const auto& format : acceptedFormats)
    {
        SCOPED_TRACE(format.name);
        const juce::File file = write(format.name, format.encode(samples));
        CheckedAudioReader opened = openCheckedAudioFile(file);
        ASSERT_NE(opened.reader, nullptr) << opened.reason;
        EXPECT_EQ(opened.verdict, AudioFileVerdict::readable);
        EXPECT_EQ(opened.reader->sampleRate, 48000.0);
        EXPECT_EQ(opened.reader->numChannels, 1u);
        ASSERT_EQ(opened.reader->lengthInSamples, (juce::int64)samples.size());

        const auto decoded = testaudio::readSequentially(*opened.reader, 1000);
        float worst = 0.0f;
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max(worst, std::abs(decoded.getSample(0, (int)i) - samples[i]));
        EXPECT_LE(worst, format.tolerance);
    }
}

} // namespace
