// The command-line tools as a user runs them: every argument checked, every refusal
// a clear message with the tool's usage or error status, never a crash, a hang or a
// read without end.

#ifdef KESTOMAR_ANALYSE_PATH
#include "TestAudio.h"
#include "TestMusic.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct ToolRun
{
    int status = -1; ///< the exit status, or -1 when the tool did not exit by itself
    std::string out; ///< standard output
    std::string err; ///< standard error
    bool timedOut = false;
};

/** Where a run's standard output goes, and what it may do. */
struct RunSetting
{
    enum class Output
    {
        collected, ///< into ToolRun::out
        full,      ///< /dev/full: every write fails with "no space"
        closed     ///< no standard output at all
    };
    Output output = Output::collected;
    std::string folder;               ///< the working folder, or this process's
    bool withoutReadOverride = false; ///< without root's right to write anywhere
};

// Runs a program with the arguments, collecting both outputs; a program that has not
// ended after `seconds` is killed, so a hang fails the test instead of stalling it.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args, int seconds,
                const RunSetting& setting = {})
{
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::close(outPipe[1]);
        if (setting.output == RunSetting::Output::full)
        {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
            ::close(full);
        }
        else if (setting.output == RunSetting::Output::closed)
            ::close(STDOUT_FILENO);
        if (!setting.folder.empty() && ::chdir(setting.folder.c_str()) != 0)
            ::_exit(126);
        // Taken from the bounding set, these stay away after exec even for root.
        if (setting.withoutReadOverride)
            for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
#ifndef __SANITIZE_ADDRESS__
        // A tool that grows without bound fails here instead of taking the machine
        // (the sanitizer's shadow memory needs an unlimited address space).
        const rlimit limit{std::uint64_t(4) << 30, std::uint64_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ToolRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
        {
            run.timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k)
        {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof(buffer));
            if (got > 0)
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            else
            {
                fds[k].fd = -1;
                --open;
            }
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int waitStatus = 0;
    ::waitpid(child, &waitStatus, 0);
    if (WIFEXITED(waitStatus))
        run.status = WEXITSTATUS(waitStatus);
    return run;
}

/** A path in this process's own scratch folder: ctest runs every test of this file
    as a process of its own, side by side, and one's clean-up must not take another's
    files. */
std::string tempPath(const std::string& name)
{
    static const std::string folder = []
    {
        const std::string path =
            ::testing::TempDir() + "tool_arguments_" + std::to_string(::getpid()) + "/";
        ::mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder + name;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A mono WAV, 16-bit at 44.1 kHz, of the samples (full scale +-1).
std::string monoWav(const std::vector<float>& samples)
{
    const std::uint32_t rate = 44100;
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    std::string bytes;
    const auto put = [&](std::uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes += static_cast<char>(value >> (8 * i));
    };
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    put(2 * rate, 4); // bytes per second
    put(2, 2);        // bytes per frame
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    for (float sample : samples)
        put(static_cast<std::uint32_t>(std::lround(sample * 32767.0f)), 2);
    return bytes;
}

// A one-second silent mono WAV: valid input for every tool.
std::string silentWav()
{
    return monoWav(std::vector<float>(44100, 0.0f));
}

// Ten seconds of a drum at 120 BPM, a low thump on every beat and a click
// between: music in which the tracker finds beats.
std::string drumWav()
{
    std::vector<float> samples(10 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / 44100.0;
        const double sinceBeat = std::fmod(t, 0.5);
        const double sinceClick = std::fmod(t + 0.25, 0.5);
        samples[i] = static_cast<float>(
            0.7 * std::sin(2.0 * M_PI * 60.0 * t) * std::exp(-20.0 * sinceBeat) +
            0.3 * std::sin(2.0 * M_PI * 800.0 * t) * std::exp(-30.0 * sinceClick));
    }
    return monoWav(samples);
}

// The frame count a kept network output holds, or -1 when there is no such file.
long keptFrames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[12] = {};
    if (!file.read(header, sizeof(header)))
        return -1;
    std::uint32_t frames = 0;
    std::memcpy(&frames, header + 8, sizeof(frames));
    return static_cast<long>(frames);
}

// A kept network output of `frames` frames whose beat channel fires every 50th
// frame: beats wherever it is believed.
std::string beatingActivations(std::uint32_t frames)
{
    std::string bytes = "PNDRACT1";
    bytes.append(reinterpret_cast<const char*>(&frames), sizeof(frames));
    for (std::uint32_t f = 0; f < frames; ++f)
    {
        const float beat = f % 50 == 0 ? 0.9f : 0.0f;
        const float values[3] = {beat, 0.05f * beat, 1.0f - beat};
        bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
    }
    return bytes;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

/** The files the command lines name, made once. */
class ToolArgumentsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        wav = new std::string(tempPath("silence.wav"));
        writeBytes(*wav, silentWav());
        fifo = new std::string(tempPath("fifo"));
        ::unlink(fifo->c_str());
        ::mkfifo(fifo->c_str(), 0600);
        directory = new std::string(tempPath("folder"));
        ::mkdir(directory->c_str(), 0700);
        // Sparse: 65 MiB by its size, nothing on the disk.
        hugeModel = new std::string(tempPath("huge.json"));
        writeBytes(*hugeModel, "");
        ::truncate(hugeModel->c_str(), 65 << 20);
    }

    static void TearDownTestSuite()
    {
        for (const std::string* path : {wav, fifo, hugeModel})
        {
            ::unlink(path->c_str());
            delete path;
        }
        ::rmdir(directory->c_str());
        delete directory;
        ::rmdir(tempPath("").c_str()); // when every test left it empty
    }

    static std::string* wav;
    static std::string* fifo;
    static std::string* directory;
    static std::string* hugeModel;
};

std::string* ToolArgumentsTest::wav = nullptr;
std::string* ToolArgumentsTest::fifo = nullptr;
std::string* ToolArgumentsTest::directory = nullptr;
std::string* ToolArgumentsTest::hugeModel = nullptr;

struct Case
{
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* message; ///< a fragment of standard error, or of the output with status 0
};

void check(const Case& c)
{
    const ToolRun run = runTool(c.program, c.args, 60);
    std::string line = c.program;
    for (const auto& arg : c.args)
        line += " " + arg;
    EXPECT_FALSE(run.timedOut) << line;
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    const std::string& text = c.status == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.message), std::string::npos)
        << line << "\nexpected: " << c.message << "\ngot: " << text;
}

TEST_F(ToolArgumentsTest, pendrelToolsCheckEveryArgument)
{
    const std::string decode = PENDREL_DECODE_PATH;
    const std::string beats = PENDREL_BEATS_PATH;
    const std::string features = PENDREL_FEATURES_PATH;
    const std::string missing = tempPath("missing.json");
    const std::string& w = *wav;
    const Case cases[] = {
        // clang-format off
        // A tempo range beyond the tracker's makes a state space of gigabytes.
        {decode.c_str(), {"--set", "minBpm=1", w}, 2, "minBpm is 1; it must be at least 50"},
        {decode.c_str(), {"--set", "maxBpm=400", w}, 2, "maxBpm is 400; it must be above minBpm and at most 250"},
        {decode.c_str(), {"--set", "minBpm=240", w}, 2, "maxBpm is 240"},
        {decode.c_str(), {"--set", "transitionLambda=-1", w}, 2, "transitionLambda is -1"},
        {decode.c_str(), {"--set", "meterStayProbability=2", w}, 2, "meterStayProbability is 2"},
        {decode.c_str(), {"--set", "meterStayProbability=-0.1", w}, 2, "meterStayProbability is -0.1"},
        {decode.c_str(), {"--set", "observationLambda=1", w}, 2, "observationLambda is 1"},
        {decode.c_str(), {"--set", "downbeatContrast=0", w}, 2, "downbeatContrast is 0"},
        {decode.c_str(), {"--set", "transitionLambda=inf", w}, 2, "transitionLambda is inf"},
        {decode.c_str(), {"--set", "minBpm=nan", w}, 2, "--set minBpm needs a number, not \"nan\""},
        {decode.c_str(), {"--set", "minBpm=60x", w}, 2, "needs a number, not \"60x\""},
        {decode.c_str(), {"--set", "minBpm=1e99", w}, 2, "needs a number, not \"1e99\""},
        {decode.c_str(), {"--set", "minBpm=", w}, 2, "needs a number, not \"\""},
        {decode.c_str(), {"--set", "minBpm", w}, 2, "--set needs NAME=VALUE"},
        {decode.c_str(), {"--set", "tempo=120", w}, 2, "unknown setting \"tempo\""},
        {decode.c_str(), {w, "--set"}, 2, "--set needs a value"},
        {decode.c_str(), {"--model"}, 2, "--model needs a value"},
        {decode.c_str(), {"--fast", w}, 2, "unknown option --fast"},
        // The model is looked at before it is read: no endless read, no wait for a writer.
        {decode.c_str(), {"--model", "/dev/zero", w}, 2, "/dev/zero is not a regular file"},
        {decode.c_str(), {"--model", *fifo, w}, 2, "is not a regular file"},
        {decode.c_str(), {"--model", *directory, w}, 2, "is not a regular file"},
        {decode.c_str(), {"--model", *hugeModel, w}, 2, "holds 68157440 bytes, more than the 67108864"},
        {decode.c_str(), {"--model", missing, w}, 2, "cannot be opened"},
        {decode.c_str(), {}, 2, "usage: pendrel-decode"},
        // Settings at the edges of their ranges are taken (silence has no beats).
        {decode.c_str(), {"--set", "minBpm=50", "--set", "maxBpm=250", "--set", "transitionLambda=0",
                          "--set", "meterStayProbability=1", w}, 0, ""},
        {beats.c_str(), {"/dev/zero"}, 1, "/dev/zero is not a regular file"},
        {beats.c_str(), {*fifo}, 1, "is not a regular file"},
        {beats.c_str(), {w, "a", "b"}, 2, "usage: pendrel-beats"},
        {features.c_str(), {*fifo, tempPath("features.out")}, 1, "is not a regular file"},
        {features.c_str(), {w}, 2, "usage: pendrel-features"},
        // clang-format on
    };
    for (const auto& c : cases)
        check(c);
    ::unlink((w.substr(0, w.rfind('.')) + ".act").c_str());
}

TEST_F(ToolArgumentsTest, pendrelDecodeRefusesAKeptOutputThatIsNoFile)
{
    const std::string input = tempPath("kept.wav");
    const std::string kept = tempPath("kept.act");
    writeBytes(input, silentWav());
    ::unlink(kept.c_str());
    ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
    check({PENDREL_DECODE_PATH, {input}, 1, "kept.act is not a regular file"});
    ::unlink(kept.c_str());
    ::unlink(input.c_str());
}

// Beats that could not be written are a failure, whether the disk is full or there
// is no output at all; a tool that exits with 0 has written every beat.
TEST_F(ToolArgumentsTest, aFailedWriteOfTheBeatsIsAFailure)
{
    const std::string input = tempPath("drum.wav");
    writeBytes(input, drumWav());
    const struct
    {
        const char* program;
        RunSetting::Output output;
        int status;
        const char* message;
    } cases[] = {
        {PENDREL_BEATS_PATH, RunSetting::Output::collected, 0, ""},
        {PENDREL_BEATS_PATH, RunSetting::Output::full, 1,
         "cannot write standard output: No space left on device"},
        {PENDREL_BEATS_PATH, RunSetting::Output::closed, 1,
         "cannot write standard output: Bad file descriptor"},
        {PENDREL_DECODE_PATH, RunSetting::Output::collected, 0, ""},
        {PENDREL_DECODE_PATH, RunSetting::Output::full, 1,
         "cannot write standard output: No space left on device"},
        {PENDREL_DECODE_PATH, RunSetting::Output::closed, 1,
         "cannot write standard output: Bad file descriptor"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.program) + " output " + std::to_string(int(c.output)));
        RunSetting setting;
        setting.output = c.output;
        const ToolRun run = runTool(c.program, {input}, 120, setting);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.status == 0)
        {
            EXPECT_GE(lineCount(run.out), 10u) << "the drum has a beat every half second";
        }
    }
    // And to a file on a full disk.
    const ToolRun toFile = runTool(PENDREL_BEATS_PATH, {input, "/dev/full"}, 120);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_NE(toFile.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << toFile.err;
    ::unlink(input.c_str());
    ::unlink(tempPath("drum.act").c_str());
}

// After "--" a name that starts with a dash is a file, in every tool.
TEST_F(ToolArgumentsTest, aDoubleDashEndsTheOptions)
{
    const std::string folder = tempPath("dashes");
    ::mkdir(folder.c_str(), 0700);
    writeBytes(folder + "/-x.wav", silentWav());
    RunSetting inFolder;
    inFolder.folder = folder;
    const struct
    {
        std::string program;
        std::vector<std::string> args;
        int status;
        const char* message; // of standard error
    } cases[] = {
        {PENDREL_BEATS_PATH, {"--", "-x.wav"}, 0, "no beats found in -x.wav"},
        {PENDREL_DECODE_PATH, {"--", "-x.wav"}, 0, ""},
        {PENDREL_DECODE_PATH, {"--set", "minBpm=60", "--", "-x.wav"}, 0, ""},
        {PENDREL_DECODE_PATH, {"-x.wav"}, 2, "unknown option -x.wav"},
#ifdef KESTOMAR_ANALYSE_PATH
        {KESTOMAR_ANALYSE_PATH, {"--", "-x.wav"}, 5, "No beat was found"},
        {KESTOMAR_ANALYSE_PATH, {"--indent", "2", "--", "-x.wav"}, 5, "No beat was found"},
        {KESTOMAR_ANALYSE_PATH, {"-x.wav"}, 1, "unknown option -x.wav"},
        {KESTOMAR_ANALYSE_PATH, {"--", "-x.wav", "--"}, 1, "one FILE only"},
#endif
    };
    for (const auto& c : cases)
    {
        std::string line = c.program;
        for (const auto& arg : c.args)
            line += " " + arg;
        SCOPED_TRACE(line);
        const ToolRun run = runTool(c.program, c.args, 60, inFolder);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    ::unlink((folder + "/-x.act").c_str());
    ::unlink((folder + "/-x.wav").c_str());
    ::rmdir(folder.c_str());
}

// pendrel-decode keeps its network output beside the input, named after the whole
// path, and uses it only when it fits the input; where it cannot be kept, the
// beats come all the same.
TEST_F(ToolArgumentsTest, pendrelDecodeKeepsItsNetworkOutputOnlyWhereItFits)
{
    const std::string root = tempPath("kept");
    for (const std::string& folder : {root, root + "/a.b", root + "/a.c", root + "/locked"})
        ::mkdir(folder.c_str(), 0700);
    // One and two seconds long, neither named with an extension.
    writeBytes(root + "/a.b/song", silentWav());
    writeBytes(root + "/a.c/other", monoWav(std::vector<float>(2 * 44100, 0.0f)));
    writeBytes(root + "/long.wav", silentWav());
    writeBytes(root + "/long.act", beatingActivations(101 * 100));
    writeBytes(root + "/header.wav", silentWav());
    writeBytes(root + "/header.act", beatingActivations(0));
    writeBytes(root + "/locked/song.wav", silentWav());
    ::chmod((root + "/locked").c_str(), 0500);

    const struct
    {
        std::string input;
        std::string kept;    // where its network output must be kept
        long keptFrames;     // and how many frames it holds there (-1: none kept)
        bool lockedOut;      // run without the right to write into read-only folders
        const char* message; // of standard error
    } cases[] = {
        // A dot in a folder's name is no extension: each input keeps its own.
        {root + "/a.b/song", root + "/a.b/song.act", 101, false, ""},
        {root + "/a.c/other", root + "/a.c/other.act", 201, false, ""},
        // Outputs of another length (100 times too long, or no frames at all) are
        // not this input's: made afresh (silence has no beats) and replaced.
        {root + "/long.wav", root + "/long.act", 101, false, ""},
        {root + "/header.wav", root + "/header.act", 101, false, ""},
        {root + "/locked/song.wav", root + "/locked/song.act", -1, true,
         "the network output is not kept"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        RunSetting setting;
        setting.withoutReadOverride = c.lockedOut;
        const ToolRun run = runTool(PENDREL_DECODE_PATH, {c.input}, 120, setting);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "") << "silence has no beats";
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(keptFrames(c.kept), c.keptFrames);
    }
    EXPECT_EQ(keptFrames(root + "/a.act"), -1) << "two inputs must not share one output";

    // A kept output that fits is used as it is: its beats come out.
    writeBytes(root + "/a.b/song.act", beatingActivations(101));
    const ToolRun kept = runTool(PENDREL_DECODE_PATH, {root + "/a.b/song"}, 120);
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_GE(lineCount(kept.out), 1u) << "the kept output was not used";

    ::chmod((root + "/locked").c_str(), 0700);
    for (const char* file :
         {"/a.b/song", "/a.b/song.act", "/a.c/other", "/a.c/other.act", "/long.wav", "/long.act",
          "/header.wav", "/header.act", "/locked/song.wav"})
        ::unlink((root + file).c_str());
    for (const char* folder : {"/a.b", "/a.c", "/locked", ""})
        ::rmdir((root + folder).c_str());
}

#ifdef KESTOMAR_ANALYSE_PATH
TEST_F(ToolArgumentsTest, kestomarAnalyseChecksEveryArgument)
{
    const std::string tool = KESTOMAR_ANALYSE_PATH;
    const std::string& w = *wav;
    const Case cases[] = {
        // clang-format off
        {tool.c_str(), {"--indent", "2000000000", w}, 1, "--indent takes a whole number from 0 to 16, not \"2000000000\""},
        {tool.c_str(), {"--indent", "17", w}, 1, "--indent takes a whole number from 0 to 16"},
        {tool.c_str(), {"--indent", "-1", w}, 1, "--indent takes a whole number from 0 to 16"},
        {tool.c_str(), {"--indent", "2x", w}, 1, "not \"2x\""},
        {tool.c_str(), {"--indent", "", w}, 1, "not \"\""},
        {tool.c_str(), {w, "--indent"}, 1, "--indent needs a value"},
        {tool.c_str(), {"--max-level", "7", w}, 1, "--max-level takes a whole number from 0 to 6"},
        {tool.c_str(), {"--max-level", "avx", w}, 1, "not \"avx\""},
        {tool.c_str(), {"--fast", w}, 1, "unknown option --fast"},
        {tool.c_str(), {w, w}, 1, "one FILE only"},
        {tool.c_str(), {""}, 1, "an empty FILE name"},
        {tool.c_str(), {}, 1, "no FILE given"},
        {tool.c_str(), {"--help"}, 0, "keeps more (as many as 51, all of one label)"},
        {tool.c_str(), {"--indent", "0", w}, 5, "No beat was found"},
        {tool.c_str(), {"--indent", "16", "--max-level", "0", w}, 5, "No beat was found"},
        // clang-format on
    };
    for (const auto& c : cases)
        check(c);
}

// Names from Latin-1 archives are not UTF-8: the JSON writes their bytes escaped.
TEST_F(ToolArgumentsTest, kestomarAnalyseWritesANameThatIsNotUtf8)
{
    const std::string name = tempPath("caf\xe9.wav");
    const std::string escaped = "/caf\\udce9.wav\"";
    const auto song = testmusic::makeDrumSong(44100.0, 1, 15.0, 120.0);
    ASSERT_TRUE(testaudio::writeWav(
        juce::File(juce::String::fromUTF8(tempPath("song.wav").c_str())), song, 44100.0));
    ASSERT_EQ(std::rename(tempPath("song.wav").c_str(), name.c_str()), 0);
    // The tool reaches such a file through a link of its own, which it must remove.
    const std::string aliases = tempPath("aliases");
    ::mkdir(aliases.c_str(), 0700);
    const char* const oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
    ::setenv("TMPDIR", aliases.c_str(), 1);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{name}, std::vector<std::string>{"--indent", "2", name}})
    {
        const ToolRun run = runTool(KESTOMAR_ANALYSE_PATH, args, 300);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(escaped), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"outcome\":"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"completed\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"beats\":"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\xe9'), std::string::npos) << "a raw byte that is not UTF-8";
    }

    // Refused files name the file in their reason too.
    const std::string missing = tempPath("gone caf\xe9.wav");
    const ToolRun refused = runTool(KESTOMAR_ANALYSE_PATH, {missing}, 60);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.out.find("gone caf\\udce9.wav\""), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("\"notFound\""), std::string::npos) << refused.out;

    if (oldTmp != nullptr)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(::rmdir(aliases.c_str()), 0) << "a link or folder was left in " << aliases;
    ::unlink(name.c_str());
}
#endif

} // namespace
