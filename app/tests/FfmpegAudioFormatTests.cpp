/*
 * Checks how the application reads audio files, above all MP3 and WMA through FFmpeg's libraries.
 * Most tests write a synthetic burst signal as WAV into a scratch folder, have the ffmpeg program
 * encode it, and open the result through the registered formats or openCheckedAudioFile to compare
 * it with the original. Others feed in random, cut or shrinking files, where the reader must
 * refuse the file or fall silent where the data ends. The remaining tests cover the MPEG frame
 * length, the list of formats and the loading of the libraries. Tests that need the ffmpeg program
 * skip themselves when it is not installed.
 */
#include "AnalysisDriver.h"
#include "AppAudioFormats.h"
#include "CheckedAudioFormat.h"
#include "FfmpegLibrary.h"
#include "MpegAudioFrame.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <random>


// The # operator does not expand its argument, so two macros are needed: the outer one expands a
// version macro to its number, the inner one puts quotes around it. If the macro stood for 58, the
// result is "58"; with the inner one alone it would be the macro's name.
#define ORV_TEST_STRINGIFY_VALUE(x) #x
#define ORV_TEST_STRINGIFY(x) ORV_TEST_STRINGIFY_VALUE(x)

using namespace testaudio;

namespace
{

struct EncodedCase
{
    // Becomes the last part of the GoogleTest name, so it must be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    double sampleRate;
    int numChannels;
    const char* codec;
    const char* bitRate;
    const char* extension;
    // A WMA file records no padding: its length ends on a whole frame, and
    // the encoder adds up to two frames to the audio.
    int lengthSlack;
};

// GoogleTest prints the parameter of a test through this operator; without it the output would be
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EncodedCase& c)
{
    return out << c.name;
}

// A slack of 0 demands the exact length, as the length is checked from both sides. The WMA slack
// is two frames, of 2048 samples at 44,100 Hz and of 1024 at 22,050 Hz.
const EncodedCase encodedCases[] = {
    {"mp3_44100_stereo", 44100.0, 2, "libmp3lame", "192k", ".mp3", 0},
    {"mp3_48000_stereo", 48000.0, 2, "libmp3lame", "128k", ".mp3", 0},
    {"mp3_22050_mono", 22050.0, 1, "libmp3lame", "64k", ".mp3", 0},
    {"wma_44100_stereo", 44100.0, 2, "wmav2", "192k", ".wma", 2 * 2048},
    {"wma_22050_mono", 22050.0, 1, "wmav2", "64k", ".wma", 2 * 1024},
};

// The tests look up burst number 5, so the signal must stay long enough to hold that burst and the
// window compared around it.
constexpr double signalSeconds = 3.0;

// Each test gets its own freshly encoded file, with the original samples kept in memory for
// comparison.
class EncodedFile : public testing::TestWithParam<EncodedCase>
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp, and GoogleTest then leaves out the test body too. A failed
        // ASSERT below has the same effect, so no test runs on a file that was not encoded.
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
        const auto& c = GetParam();
        original = makeBurstSignal(c.sampleRate, c.numChannels, signalSeconds);
        const juce::File wav = scratch.file("original.wav");
        encoded = scratch.file(juce::String("encoded") + c.extension);
        ASSERT_TRUE(writeWav(wav, original, c.sampleRate));
        ASSERT_TRUE(encodeWithFfmpeg(wav, encoded, c.codec, c.bitRate));
        registerAppAudioFormats(formats);
    }

    // The manager hands over a raw pointer that the caller owns, or null if no format accepts the
    // file. Each call opens a new reader, so a test never inherits a read position.
    std::unique_ptr<juce::AudioFormatReader> open()
    {
        return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(encoded));
    }

    ScratchFolder scratch;
    juce::AudioFormatManager formats;
    juce::AudioBuffer<float> original;
    juce::File encoded;
};

TEST_P(EncodedFile, reportsTheOriginalRateChannelsAndLength)
{
    const auto& c = GetParam();
    auto reader = open();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, c.sampleRate);
    EXPECT_EQ(int(reader->numChannels), c.numChannels);
    EXPECT_TRUE(reader->usesFloatingPointData);
    EXPECT_GE(reader->lengthInSamples, original.getNumSamples());
    // For an original of N samples this accepts N to N + 4096 for the stereo WMA file, and only N
    // for an MP3.
    EXPECT_LE(reader->lengthInSamples, original.getNumSamples() + c.lengthSlack);

    // A whole file is never taken for a cut one.
    const CheckedAudioReader checked = openCheckedAudioFile(encoded);
    EXPECT_EQ(checked.verdict, AudioFileVerdict::readable) << checked.reason;
}

// The delay of encoder and decoder is trimmed: the first and the last burst
// sit where they are in the original (measured: lag 0 for every case).
TEST_P(EncodedFile, keepsTheTransientsInPlace)
{
    const auto& c = GetParam();
    auto reader = open();
    ASSERT_NE(reader, nullptr);
    const auto decoded = readSequentially(*reader, 1024);

    constexpr int tolerance = 2;
    // A window of 50 ms, 2205 samples at 44,100 Hz. It begins a quarter of its length before the
    // burst, so the onset, which shows a shift most clearly, lies inside.
    const int window = int(0.05 * c.sampleRate);
    const int first = burstStart(c.sampleRate, 0);
    const int last = burstStart(c.sampleRate, 5);
    const int firstLag = bestLag(original, decoded, first - window / 4, window, 600);
    const int lastLag = bestLag(original, decoded, last - window / 4, window, 600);
    EXPECT_LE(std::abs(firstLag), tolerance) << "first burst lag " << firstLag;
    EXPECT_LE(std::abs(lastLag), tolerance) << "last burst lag " << lastLag;
    // Goes into the XML report, so the measured lag can be looked up even when the test passes.
    RecordProperty("firstBurstLag", firstLag);

    // Before the first burst the file is silent, as the original is.
    EXPECT_LT(decoded.getMagnitude(0, first - window), 0.01f);
}

// The expected samples come from the same reader, read once from start to end, not from the
// original, because lossy coding changes the values. Comparing with ASSERT_EQ demands that a jump
// gives exactly the floats of the sequential read.
TEST_P(EncodedFile, readsFromAnyPositionAsInOneSequentialRead)
{
    auto reader = open();
    ASSERT_NE(reader, nullptr);
    const auto sequential = readSequentially(*reader, 1024);
    const int length = sequential.getNumSamples();
    const int channels = sequential.getNumChannels();

    // Jumps backwards and forwards, near and far, the start and past the end.
    std::mt19937 random(12);
    // The second read starts 50 samples before the end and asks for 200, so its last 150 must be
    // zero.
    std::vector<std::pair<int, int>> reads{{0, 100}, {length - 50, 200}, {1, 5000}, {0, 1}};
    // Starts anywhere in the file and asks for 1 to 6000 samples, which fits the block of 6200.
    // The fixed seed gives the same jumps in every run, so a failure can be repeated.
    for (int i = 0; i < 40; ++i)
        reads.emplace_back(int(random() % unsigned(length)), 1 + int(random() % 6000u));

    juce::AudioBuffer<float> block(channels, 6200);
    for (const auto& [start, count] : reads)
    {
        block.clear();
        reader->read(&block, 0, count, start, true, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < count; ++i)
            {
                const float expected =
                    start + i < length ? sequential.getSample(ch, start + i) : 0.0f;
                ASSERT_EQ(block.getSample(ch, i), expected)
                    << "read of " << count << " at " << start << ", channel " << ch << ", sample "
                    << start + i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(FfmpegAudioFormat, EncodedFile, testing::ValuesIn(encodedCases),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
class DamagedFile : public testing::Test
{
protected:
    void SetUp() override { registerAppAudioFormats(formats); }

    // Replaces a file of the same name, which the loops below rely on when they reuse one. It uses
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    juce::File withBytes(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const juce::File file = scratch.file(name);
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }

    // The same seed gives the same bytes, so a case that fails can be produced again.
    static juce::MemoryBlock randomBytes(size_t size, unsigned seed)
    {
        juce::MemoryBlock bytes(size);
        std::mt19937 random(seed);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char(random() & 0xff);
        return bytes;
    }

    ScratchFolder scratch;
    juce::AudioFormatManager formats;
};

TEST_F(DamagedFile, givesNoReaderForRandomEmptyOrForeignBytes)
{
    // A valid WAV file, used below under MP3 and WMA names: real audio must be refused too when it
    // is not what the extension says.
    const juce::MemoryBlock wavBytes = [this]
    {
        const juce::File wav = scratch.file("real.wav");
        EXPECT_TRUE(writeWav(wav, makeBurstSignal(44100.0, 1, 0.5), 44100.0));
        juce::MemoryBlock bytes;
        wav.loadFileAsData(bytes);
        return bytes;
    }();
    const juce::String text = "This is not audio.\n";

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    std::vector<Case> cases{
        {"random.wav", randomBytes(65536, 1)},
        {"random.mp3", randomBytes(65536, 2)},
        {"random.wma", randomBytes(65536, 3)},
        {"RANDOM.MP3", randomBytes(1000, 4)},
        {"empty.mp3", {}},
        {"empty.wma", {}},
        {"empty.wav", {}},
        {"text.mp3", juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8())},
        {"wave-inside.mp3", wavBytes},
        {"wave-inside.wma", wavBytes},
    };
    // Twenty files of 9,970 to 28,913 bytes. An MPEG frame starts with eleven set bits, which
    // random data shows at about one byte in 2048, so files of this size hold several false frame
    // starts that must not pass for audio.
    for (unsigned seed = 10; seed < 30; ++seed)
        cases.push_back({"small-random.mp3", randomBytes(size_t(seed * 997), seed)});

    for (const auto& c : cases)
    {
        const juce::File file = withBytes(c.name, c.bytes);
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        EXPECT_EQ(reader, nullptr) << c.name << " of " << c.bytes.getSize() << " bytes";
    }
}

TEST_F(DamagedFile, givesNoReaderForAFileCutBeforeItsAudio)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const juce::File wav = scratch.file("source.wav");
    ASSERT_TRUE(writeWav(wav, makeBurstSignal(44100.0, 2, 2.0), 44100.0));
    for (const char* codec : {"libmp3lame", "wmav2"})
    {
        // The first letter of the codec picks the extension: wmav2 gives .wma, libmp3lame gives
        // .mp3.
        const juce::File encoded =
            scratch.file(juce::String("whole") + (codec[0] == 'w' ? ".wma" : ".mp3"));
        ASSERT_TRUE(encodeWithFfmpeg(wav, encoded, codec, "128k"));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(encoded.loadFileAsData(bytes));
        // The header and the first bytes only: no whole packet of audio.
        for (size_t cut : {size_t(10), size_t(100), size_t(300)})
        {
            // Each cut overwrites the previous file, whose reader was destroyed at the end of its
            // pass. Even the longest cut, 300 bytes, is shorter than one MP3 frame at this rate:
            // 144 * 128000 / 44100 gives 417 bytes.
            const juce::File file = withBytes("cut" + encoded.getFileExtension(),
                                              juce::MemoryBlock(bytes.getData(), cut));
            std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
            EXPECT_EQ(reader, nullptr) << codec << " cut at " << cut;
        }
    }
}

// A file cut in the middle of its audio still has a playable first part; it
// reads at the length that decodes, and reading past it gives silence.
TEST_F(DamagedFile, readsTheIntactPartOfAFileCutInTheMiddle)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const juce::File wav = scratch.file("source.wav");
    const auto original = makeBurstSignal(44100.0, 2, 2.0);
    ASSERT_TRUE(writeWav(wav, original, 44100.0));
    for (const char* extension : {".mp3", ".wma"})
    {
        const juce::File encoded = scratch.file(juce::String("whole") + extension);
        // Index 1, because index 0 is the dot.
        ASSERT_TRUE(
            encodeWithFfmpeg(wav, encoded, extension[1] == 'w' ? "wmav2" : "libmp3lame", "128k"));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(encoded.loadFileAsData(bytes));
        const juce::File half = withBytes(juce::String("half") + extension,
                                          juce::MemoryBlock(bytes.getData(), bytes.getSize() / 2));

        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(half));
        ASSERT_NE(reader, nullptr) << extension;
        // At a steady bit rate half the bytes hold about half the audio. The wide limits leave
        // room for headers and for the packet lost at the cut.
        EXPECT_GT(reader->lengthInSamples, original.getNumSamples() / 4) << extension;
        EXPECT_LT(reader->lengthInSamples, original.getNumSamples() * 3 / 4) << extension;
        juce::AudioBuffer<float> block(2, 4096);
        // Starts 1000 samples before the end and asks for 4096, so the other 3096 must be silence.
        // The read still succeeds: going past the reported length is no failure, unlike losing
        // data within it, as in the next test.
        EXPECT_TRUE(reader->read(&block, 0, 4096, reader->lengthInSamples - 1000, true, true));
        EXPECT_EQ(block.getMagnitude(1000, 3096), 0.0f);
    }
}

// A file that shrinks under an open reader: what is gone reads as silence and
// the read fails, once and for all from where the data ended; what is still
// there reads as before.
TEST_F(DamagedFile, aFileThatShrinksUnderItsReaderEndsWhereItsDataDoes)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const juce::File wav = scratch.file("source.wav");
    ASSERT_TRUE(writeWav(wav, makeBurstSignal(44100.0, 2, 8.0), 44100.0));
    for (const char* extension : {".mp3", ".wma"})
    {
        SCOPED_TRACE(extension);
        const juce::File encoded = scratch.file(juce::String("shrinking") + extension);
        ASSERT_TRUE(
            encodeWithFfmpeg(wav, encoded, extension[1] == 'w' ? "wmav2" : "libmp3lame", "128k"));
        CheckedAudioReader opened = openCheckedAudioFile(encoded);
        ASSERT_NE(opened.reader, nullptr);
        auto& reader = *opened.reader;
        const juce::int64 length = reader.lengthInSamples;
        juce::AudioBuffer<float> block(2, 1024);
        ASSERT_TRUE(reader.read(&block, 0, 1024, 0, true, true));
        // A copy of the samples, since the reads below overwrite block.
        const auto before = block;

        // Cuts the file to a quarter by its path while the reader still has it open. The reader
        // keeps the length it reported on opening.
        ASSERT_EQ(::truncate(encoded.getFullPathName().toRawUTF8(), encoded.getSize() / 4), 0);
        // Three blocks in a row from the middle, all beyond the quarter that is left: the failure
        // must be reported again each time, not just once.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FALSE(reader.read(&block, 0, 1024, length / 2 + 1024 * k, true, true));
            EXPECT_EQ(block.getMagnitude(0, 1024), 0.0f);
        }
        const juce::int64 readable = getReadHealth(reader).readableLength;
        // A quarter of the bytes should give about a quarter of the samples. For 8 seconds,
        // 352,800 samples, the limits are 70,560 and 105,840 around 88,200.
        EXPECT_GT(readable, length / 5);
        EXPECT_LT(readable, length * 3 / 10);

        // After the failed reads the start must still come back sample for sample, so a failure
        // may not spoil the reader as a whole.
        ASSERT_TRUE(reader.read(&block, 0, 1024, 0, true, true));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ(block.getSample(c, i), before.getSample(c, i));
    }
}

// Frame lengths as the MPEG audio standard gives them for a few headers.
TEST(MpegAudioFrame, lengthFollowsFromTheHeader)
{
    const struct
    {
        uint8_t header[4];
        // Whole bytes, rounded down: 144 * 128000 / 44100 = 417.96 gives 417, and the padding bit
        // adds one. For MPEG-2 layer III the factor is 72: 72 * 64000 / 22050 gives 208. Zero
        // means that the header yields no length.
        int bytes;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, 417}, // MPEG-1 layer III, 128 kbit/s, 44,100 Hz
        {{0xFF, 0xFB, 0x92, 0x00}, 418}, // the same with padding
        {{0xFF, 0xFB, 0x94, 0x00}, 384}, // 48,000 Hz
        {{0xFF, 0xF3, 0x80, 0x00}, 208}, // MPEG-2 layer III, 64 kbit/s, 22,050 Hz
        {{0xFF, 0xE3, 0x18, 0x00}, 72},  // MPEG-2.5 layer III, 8 kbit/s, 8,000 Hz
        {{0xFF, 0xFD, 0xA0, 0x00}, 626}, // MPEG-1 layer II, 192 kbit/s, 44,100 Hz
        {{0xFF, 0xFF, 0x18, 0x00}, 48},  // MPEG-1 layer I, 32 kbit/s, 32,000 Hz
        {{0xFF, 0xFB, 0x00, 0x00}, 0},   // free format
        {{0xFF, 0xFB, 0xF0, 0x00}, 0},   // bit-rate index 15
        {{0xFF, 0xFB, 0x9C, 0x00}, 0},   // reserved sample rate
        {{0xFF, 0xEB, 0x90, 0x00}, 0},   // reserved version
        {{0xFF, 0xF9, 0x90, 0x00}, 0},   // reserved layer
        {{0x49, 0x44, 0x33, 0x03}, 0},   // an ID3 tag
    };
    // The header bytes are cast to int for the message, as a stream would print a uint8_t as a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(mpegAudioFrameBytes(c.header), c.bytes)
            << std::hex << int(c.header[1]) << " " << int(c.header[2]);
}

//==============================================================================
TEST(AppAudioFormats, hasAReaderForEverySupportedExtension)
{
    juce::AudioFormatManager formats;
    registerAppAudioFormats(formats);
    // The mixed spellings check that upper and lower case make no difference.
    for (const char* extension : {".wav", ".aiff", ".aif", ".mp3", ".wma", ".WAV", ".Mp3", ".WMA"})
        EXPECT_NE(formats.findFormatForFileExtension(extension), nullptr) << extension;
    EXPECT_EQ(formats.findFormatForFileExtension(".flac"), nullptr);
    EXPECT_EQ(formats.findFormatForFileExtension(".ogg"), nullptr);
    // Compared by name, because the manager holds its own format object.
    EXPECT_EQ(formats.getDefaultFormat()->getFormatName(), juce::WavAudioFormat().getFormatName());
}

TEST(AppAudioFormats, readsAiffAsWritten)
{
    ScratchFolder scratch;
    const auto original = makeBurstSignal(48000.0, 2, 0.5);
    const juce::File file = scratch.file("tone.aif");
    {
        // The writer must be destroyed before the file is read: only then is the header completed
        // with the final length and the stream closed. The block takes care of that.
        juce::AiffAudioFormat aiff;
        auto stream = std::make_unique<juce::FileOutputStream>(file);
        // The writer takes over the stream only if it could be created. So the stream is passed
        // with get() and released after the null check; on failure the unique_ptr still deletes
        // it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            aiff.createWriterFor(stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release();
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(original, 0, original.getNumSamples()));
    }
    juce::AudioFormatManager formats;
    registerAppAudioFormats(formats);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, original.getNumSamples());
    const auto decoded = readSequentially(*reader, 1000);
    // One step of 24-bit audio is about 1.2e-7, well within the tolerance of 1e-6. Checking the
    // second channel would also reveal swapped or dropped channels if they differ.
    for (int i = 0; i < original.getNumSamples(); i += 97)
        EXPECT_NEAR(decoded.getSample(1, i), original.getSample(1, i), 1.0e-6f);
}

} // namespace

TEST(FfmpegLibrary, loadsEveryFunctionFromTheInstalledLibraries)
{
    const ffmpeg::Library* library = ffmpeg::library();
    ASSERT_NE(library, nullptr) << "FFmpeg's libraries could not be loaded";
// ORV_FFMPEG_FUNCTIONS applies this macro to each entry of its list, making one check per
// function. A function added to the list is therefore tested without a change here.
#define ORV_CHECK_LOADED(owner, name) EXPECT_NE(library->name, nullptr) << #name;
    ORV_FFMPEG_FUNCTIONS(ORV_CHECK_LOADED)
#undef ORV_CHECK_LOADED
    EXPECT_EQ(library, ffmpeg::library()) << "a second call must not load again";
}

TEST(FfmpegLibrary, aMissingLibraryLeavesTheFunctionsUnloaded)
{
    // The position in the array says which library a name is for: avutil, swresample, avcodec,
    // avformat. Here the first is missing.
    const char* const names[4] = {"libavutil-that-does-not-exist.so.1", "libswresample.so",
                                  "libavcodec.so", "libavformat.so"};
    ffmpeg::Library functions;
    std::string failure;
    EXPECT_FALSE(ffmpeg::loadLibrary(names, functions, &failure));
    // This function belongs to the last library and av_malloc to the first; both must stay null
    // when loading fails.
    EXPECT_EQ(functions.avformat_open_input, nullptr);
    EXPECT_EQ(functions.av_malloc, nullptr);
    EXPECT_NE(failure.find("libavutil-that-does-not-exist.so.1"), std::string::npos) << failure;
}

// Without its libraries no MP3 or WMA can be read: the analysis says that the
// decoder failed and why, not that the file holds no audio. A WAV is read as ever.
// In a child process, whose FFmpeg is replaced by one that cannot load.
TEST(FfmpegLibrary, aDecoderThatCannotBeLoadedIsALibraryFailure)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "no ffmpeg to encode the test file";
    ScratchFolder scratch;
    const juce::File wav = scratch.file("song.wav");
    const juce::File mp3 = scratch.file("song.mp3");
    ASSERT_TRUE(writeWav(wav, makeBurstSignal(44100.0, 2, 4.0), 44100.0));
    ASSERT_TRUE(encodeWithFfmpeg(wav, mp3, "libmp3lame", "128k"));

    // The child only analyses. The MP3 is encoded beforehand, and the replaced libraries vanish
    // with the child, so later tests in this process keep theirs.
    const ChildReport child = runInChild([&] {
        // The first name is the real library with its major version, so that loading gets as far
        // as the second and the message names that one.
        const char* const names[4] = {"libavutil.so." ORV_TEST_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                      "libswresample-that-does-not-exist.so.1", "libavcodec.so",
                                      "libavformat.so"};
        // Must come before the first analysis, which would otherwise decode the MP3 with the
        // installed libraries.
        ffmpeg::reloadLibraryForTesting(names);
        std::string report;
        for (const juce::File& file : {mp3, wav})
        {
            // A new state for each file, so nothing of the failed MP3 reaches the WAV's result.
            AnalysisStatePtr state(createAnalysisState());
            AnalysisProgress progress;
            const AnalysisOutcome outcome = analyseAudioFile(*state, file, progress);
            // Two lines per file, the outcome and its reason, MP3 first. The comparisons below
            // depend on this layout.
            report += std::string(getOutcomeName(outcome)) + "\n" +
                      state->getOutcomeReason().toStdString() + "\n";
        }
        return report;
    });
    const std::string& report = child.text;
    ASSERT_TRUE(child.exitedNormally) << report;
    // The part after the library's name is the system loader's own wording, so this expectation
    // holds for Linux with untranslated messages.
    const std::string mp3Part = "failed\n"
                                "The MP3 and WMA decoder (FFmpeg) could not be loaded: "
                                "libswresample-that-does-not-exist.so.1: cannot open shared "
                                "object file: No such file or directory.\n";
    EXPECT_EQ(report.substr(0, mp3Part.size()), mp3Part);
    // The WAV's part begins right after the MP3's; "completed" and its line break are 10
    // characters.
    EXPECT_EQ(report.substr(mp3Part.size(), 10), "completed\n") << report;
}
