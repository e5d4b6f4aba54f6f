// Decodes the tracker's network output of a WAV file with decoder settings given on
// the command line, keeping the network output beside the file, so that decoder
// settings can be compared over many songs without running the network again.

#include "Pendrel/PendrelBeat.h"
#include "PendrelBeatList.h"
#include "PendrelFeatureFile.h"
#include "PendrelFrontEnd.h"
#include "PendrelModelJson.h"
#include "PendrelMusicDecoding.h"
#include "PendrelNetwork.h"
#include "PendrelParameters.h"
#include "PendrelTrackerCore.h"
#include "PendrelWavReader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
const char* const usage =
    R"(usage: pendrel-decode [--model MODEL.json] [--set NAME=VALUE]... INPUT.wav [OUTPUT]

Writes the beats of INPUT.wav like pendrel-beats (time, position in bar, beats
in bar), with the tracker's default decoder settings except those given by
--set. The network output is read from INPUT.act when that file exists and is
written there otherwise (little-endian: ASCII "PNDRACT1", uint32 frames, then
frames x 3 float32). --model runs another network than the built-in one (a
model file as the training's export writes it); its output is kept in
INPUT.MODEL.act, named after the model file, so networks can be compared side
by side.

Settings: minBpm, maxBpm, transitionLambda, meterStayProbability,
observationLambda, downbeatContrast.
)";

constexpr char magic[8] = {'P', 'N', 'D', 'R', 'A', 'C', 'T', '1'};

std::string stem(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

std::string cachePath(const std::string& wav, const std::string& modelPath)
{
    const auto dot = wav.rfind('.');
    const std::string base = dot == std::string::npos ? wav : wav.substr(0, dot);
    return base + (modelPath.empty() ? "" : "." + stem(modelPath)) + ".act";
}

std::string readModel(const std::string& path)
{
    if (path.empty())
        return orvale::pendrelModelJson;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool readCache(const std::string& path, std::vector<float>& activations)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0)
        return false;
    std::uint32_t frames = 0;
    std::memcpy(&frames, bytes.data() + 8, sizeof(frames));
    if (bytes.size() != 12 + 12 * static_cast<std::size_t>(frames))
        return false;
    activations.resize(3 * static_cast<std::size_t>(frames));
    std::memcpy(activations.data(), bytes.data() + 12, 4 * activations.size());
    return true;
}

void writeCache(const std::string& path, const std::vector<float>& activations)
{
    // Written aside and renamed, so that parallel runs never read half a file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const auto frames = static_cast<std::uint32_t>(activations.size() / 3);
        file.write(magic, sizeof(magic));
        file.write(reinterpret_cast<const char*>(&frames), sizeof(frames));
        file.write(reinterpret_cast<const char*>(activations.data()),
                   static_cast<std::streamsize>(4 * activations.size()));
        if (!file)
            throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temporary);
}

std::vector<float> activationsOf(const std::string& wav, const std::string& modelPath,
                                 const std::string& model)
{
    const std::string cache = cachePath(wav, modelPath);
    std::vector<float> activations;
    if (readCache(cache, activations))
        return activations;
    const std::vector<float> features = orvale::computePendrelFeatures(orvale::readWavFile(wav));
    const orvale::PendrelNetwork network(model);
    const orvale::Vector<float> output =
        network.predict(orvale::VectorView<const float>(features.data(), features.size()));
    activations.assign(output.data(), output.data() + output.size());
    writeCache(cache, activations);
    return activations;
}

void set(orvale::PendrelParameters& parameters, const std::string& assignment)
{
    const auto equals = assignment.find('=');
    if (equals == std::string::npos)
        throw std::runtime_error("--set needs NAME=VALUE, not " + assignment);
    const std::string name = assignment.substr(0, equals);
    const float value = std::stof(assignment.substr(equals + 1));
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
        throw std::runtime_error("unknown setting " + name);
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        orvale::PendrelParameters parameters;
        std::string modelPath;
        std::vector<std::string> files;
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            if (arg == "-h" || arg == "--help")
            {
                std::cout << usage;
                return 0;
            }
            if (arg == "--set" && i + 1 < argc)
                set(parameters, argv[++i]);
            else if (arg == "--model" && i + 1 < argc)
                modelPath = argv[++i];
            else
                files.push_back(arg);
        }
        if (files.empty() || files.size() > 2)
        {
            std::cerr << usage;
            return 2;
        }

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

        FILE* out = files.size() == 2 ? std::fopen(files[1].c_str(), "w") : stdout;
        if (out == nullptr)
            throw std::runtime_error("cannot write " + files[1]);
        for (const auto& beat : beats)
            std::fprintf(out, "%.3f\t%d\t%d\n", static_cast<double>(beat.time),
                         static_cast<int>(beat.beatInBar), static_cast<int>(beat.beatsInBar));
        if (out != stdout && std::fclose(out) != 0)
            throw std::runtime_error("cannot write " + files[1]);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "pendrel-decode: " << e.what() << "\n";
        return 1;
    }
}
