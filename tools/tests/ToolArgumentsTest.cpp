// The command-line tools as a user runs them: every argument checked, every refusal
// a clear message with the tool's usage or error status, never a crash, a hang or a
// read without end.

#ifdef KESTOMAR_ANALYSE_PATH
#include "TestAudio.h"
#include "TestMusic.h"
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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

// Runs a program with the arguments, collecting both outputs; a program that has not
// ended after `seconds` is killed, so a hang fails the test instead of stalling it.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args, int seconds)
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

// A one-second silent mono WAV, 16-bit at 44.1 kHz: valid input for every tool.
std::string silentWav()
{
    const std::uint32_t rate = 44100;
    const std::uint32_t dataBytes = 2 * rate;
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
    bytes.append(dataBytes, '\0');
    return bytes;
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
