// Decodes the tracker's network output of a WAV file with decoder settings given on
// the command line, keeping the network output beside the file, so that decoder
// settings can be compared over many songs without running the network again.

#include "BeatLines.h"
#include "Pendrel/PendrelBeat.h"
#include "PendrelBeatList.h"
#include "PendrelFeatureFile.h"
#include "PendrelFrontEnd.h"
#include "PendrelModelJson.h"
#include "PendrelMusicDecoding.h"
#include "PendrelNetwork.h"
#include "PendrelParameters.h"
#include "PendrelRegularFile.h"
#include "PendrelTrackerCore.h"
#include "PendrelWavReader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
const char* const usage =
    R"(usage: pendrel-decode [--model MODEL.json] [--set NAME=VALUE]... [--] INPUT.wav [OUTPUT]

Writes the beats of INPUT.wav like pendrel-beats (time, position in bar, beats
in bar), with the tracker's default decoder settings except those given by
--set. The network output is read from INPUT.act (the whole input path with
the extension of its file name replaced; "song" gives "song.act") when that
file exists and holds as many frames as INPUT.wav needs, and is written there
otherwise (little-endian: ASCII "PNDRACT1", uint32 frames, then frames x 3
float32); where it cannot be written (a read-only folder) the beats are
written all the same, with a note on standard error. --model runs another
network than the built-in one (a model file as the training's export writes
it); its output is kept in INPUT.MODEL.act, named after the model file, so
networks can be compared side by side. -- ends the options.

Settings and the values they take:
  minBpm, maxBpm          50 <= minBpm < maxBpm <= 250 (the tracker's limits)
  transitionLambda        0 or more
  meterStayProbability    0 to 1
  observationLambda       above 1
  downbeatContrast        above 0
The model file must be a regular file of at most 64 MiB.

Exit status: 0 done, 1 an error while running (a failed write of the beats
among them), 2 a usage error (an unknown option or setting, a value out of
its range, an unreadable model file).
)";

// The built-in model is 0.6 MB; anything near this size is not a model.
constexpr std::uint64_t largestModelBytes = 64u << 20;
// 62 hours of frames: far beyond any song, and the file's own frame count must
// match its size besides.
constexpr std::uint64_t largestCacheBytes = 256u << 20;

/** A fault in the command line: reported with the usage's exit status. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

constexpr char magic[8] = {'P', 'N', 'D', 'R', 'A', 'C', 'T', '1'};

std::string stem(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// The input's whole path with only its file name's extension replaced: a dot
// in a folder's name is no extension, and a name that starts with its only
// dot (".wav") has none either.
std::string cachePath(const std::string& wav, const std::string& modelPath)
{
    const auto slash = wav.rfind('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = wav.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    const std::string base = hasExtension ? wav.substr(0, dot) : wav;
    return base + (modelPath.empty() ? "" : "." + stem(modelPath)) + ".act";
}

// The frames the front end makes of the audio: one per 10 ms begun, and the
// one at 0 s.
std::uint64_t framesFor(const orvale::WavAudio& audio)
{
    return static_cast<std::uint64_t>(static_cast<double>(audio.getNumSamples()) * 100.0 /
                                      audio.sampleRate) +
           1;
}

std::string readModel(const std::string& path)
{
    if (path.empty())
        return orvale::pendrelModelJson;
    try
    {
        return orvale::readRegularFile(path, largestModelBytes, "the model file");
    }
    catch (const std::runtime_error& e)
    {
        throw UsageError(e.what());
    }
}

// The kept network output, when it is that of an input of `expectedFrames`
// frames (within one: the count is reckoned from the length, not run);
// anything else, an empty or a header-only file among them, is made afresh.
bool readCache(const std::string& path, std::uint64_t expectedFrames,
               std::vector<float>& activations)
{
    // A missing cache is made afresh; anything else in its place is an error.
    if (::access(path.c_str(), F_OK) != 0)
        return false;
    const std::string bytes =
        orvale::readRegularFile(path, largestCacheBytes, "the network output");
    if (bytes.size() < 12 || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0)
        return false;
    std::uint32_t frames = 0;
    std::memcpy(&frames, bytes.data() + 8, sizeof(frames));
    if (frames == 0 || bytes.size() != 12 + 12 * static_cast<std::size_t>(frames) ||
        frames + 1 < expectedFrames || frames > expectedFrames + 1)
        return false;
    activations.resize(3 * static_cast<std::size_t>(frames));
    std::memcpy(activations.data(), bytes.data() + 12, 4 * activations.size());
    return true;
}

// Keeps the network output for the next run; false, the output not kept,
// where it cannot be written.
bool writeCache(const std::string& path, const std::vector<float>& activations)
{
    // Written aside and renamed, so that parallel runs never read half a file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const auto frames = static_cast<std::uint32_t>(activations.size() / 3);
        file.write(magic, sizeof(magic));
        file.write(reinterpret_cast<const char*>(&frames), sizeof(frames));
        file.write(reinterpret_cast<const char*>(activations.data()),
                   static_cast<std::streamsize>(4 * activations.size()));
        file.close();
        written = static_cast<bool>(file);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

std::vector<float> activationsOf(const std::string& wav, const std::string& modelPath,
                                 const std::string& model)
{
    const std::string cache = cachePath(wav, modelPath);
    const orvale::WavAudio audio = orvale::readWavFile(wav);
    std::vector<float> activations;
    if (readCache(cache, framesFor(audio), activations))
        return activations;
    const std::vector<float> features = orvale::computePendrelFeatures(audio);
    const orvale::PendrelNetwork network(model);
    const orvale::Vector<float> output =
        network.predict(orvale::VectorView<const float>(features.data(), features.size()));
    activations.assign(output.data(), output.data() + output.size());
    if (!writeCache(cache, activations))
        std::cerr << "pendrel-decode: the network output is not kept: " << cache
                  << " cannot be written\n";
    return activations;
}

// The whole text as a number, or a usage error: "60x", "" and "1e99" are refused,
// where std::stof would take the first, throw a bare "stof" for the second and
// round the third to infinity.
float parseValue(const std::string& name, const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (text.empty() || end != begin + text.size() || errno == ERANGE || std::isnan(value))
        throw UsageError("--set " + name + " needs a number, not \"" + text + "\"");
    return value;
}

void set(orvale::PendrelParameters& parameters, const std::string& assignment)
{
    const auto equals = assignment.find('=');
    if (equals == std::string::npos)
        throw UsageError("--set needs NAME=VALUE, not \"" + assignment + "\"");
    const std::string name = assignment.substr(0, equals);
    const float value = parseValue(name, assignment.substr(equals + 1));
    if (name == "minBpm")
        parameters.minBpm = value;
    else if (name == "maxBpm")
        parameters.maxBpm = value;
    else if (name == "transitionLambda")
        parameters.transitionLambda = value;
    else if (name == "meterStayProbability")
        parameters.meterStayProbability = value;
    else if (name == "observationLambda")
        parameters.observationLambda = value;
    else if (name == "downbeatContrast")
        parameters.downbeatContrast = value;
    else
        throw UsageError("unknown setting \"" + name + "\"");
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        orvale::PendrelParameters parameters;
        std::string modelPath;
        std::vector<std::string> files;
        bool optionsEnded = false;
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            if (optionsEnded || arg.empty() || arg[0] != '-')
                files.push_back(arg);
            else if (arg == "--")
                optionsEnded = true;
            else if (arg == "-h" || arg == "--help")
            {
                std::cout << usage;
                return 0;
            }
            else if (arg == "--set" || arg == "--model")
            {
                if (i + 1 >= argc)
                    throw UsageError(arg + " needs a value");
                if (arg == "--set")
                    set(parameters, argv[++i]);
                else
                    modelPath = argv[++i];
            }
            else
                throw UsageError("unknown option " + arg);
        }
        if (files.empty() || files.size() > 2)
        {
            std::cerr << usage;
            return 2;
        }
        const std::string fault = orvale::findPendrelParameterFault(parameters);
        if (!fault.empty())
            throw UsageError(fault);

        const std::string model = readModel(modelPath);
        const std::vector<float> activations = activationsOf(files[0], modelPath, model);
        orvale::PendrelTrackerCore core(model);
        core.setParameters({44100.0f, 1024}, parameters);
        // As the tracker does: no decoding where the network hears no music.
        const orvale::VectorView<const float> view(activations.data(), activations.size());
        orvale::PendrelDecodeResult result;
        orvale::decodePendrelMusic(core, view, result);
        std::vector<orvale::PendrelBeat> beats;
        if (!result.beatTimes.empty())
            orvale::buildBeatList(result.beatTimes, result.downbeatTimes, beats);

        writeBeatLines(beats, files.size() == 2 ? files[1] : std::string());
        return 0;
    }
    catch (const UsageError& e)
    {
        std::cerr << "pendrel-decode: " << e.what() << " (--help lists the options)\n";
        return 2;
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "pendrel-decode: out of memory\n";
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "pendrel-decode: " << e.what() << "\n";
        return 1;
    }
    catch (...)
    {
        std::cerr << "pendrel-decode: an unexpected error\n";
        return 1;
    }
}
