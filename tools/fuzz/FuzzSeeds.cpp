// Writes valid feature-data blocks (no frame, one frame and three frames of a
// tone) into the directory given, as a starting corpus for the fuzz targets.

#include "Kestomar/Kestomar.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Runs one engine through its whole life and saves the block it gives. With samples at 0, process
// is skipped and the block comes from finishProcess alone.
bool writeSeed(const std::string& path, int samples)
{
    KestomarIf* engine = nullptr;
    if (createKestomar(&engine, 11025.0f, 1) != KestomarStatusCode::ok)
        return false;
    std::vector<float> tone(static_cast<size_t>(samples > 0 ? samples : 1));
    // 0.05 radians per sample at 11025 Hz is a tone of about 88 Hz.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    const float* channel = tone.data();
    if (samples > 0)
        engine->process(&channel, samples);
    engine->finishProcess();

    // The size is asked for after finishProcess, since the buffer must hold the complete block
    // that writeFeatures fills in.
    std::vector<unsigned char> bytes(static_cast<size_t>(engine->getFeatureDataSize()));
    engine->writeFeatures(bytes.data());
    // The engine goes before the file is opened, so the early return below does not leak it.
    destroyKestomar(&engine);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = writeSeed(dir + "/seed-one-frame", 0);
    ok = writeSeed(dir + "/seed-three-frames", 5000) && ok;

    // A header announcing no frame: 12 bytes.
    const unsigned char empty[12] = {0x00, 0x76, 0x72, 0x6F, 0x00, 0x00, 0x27, 0xDA, 0, 0, 0, 0};
    FILE* f = std::fopen((dir + "/seed-no-frame").c_str(), "wb");
    // ok comes last, so this seed is written even when an earlier one failed.
    ok = f != nullptr && std::fwrite(empty, 1, sizeof empty, f) == sizeof empty && ok;
    if (f != nullptr)
        ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "could not write the seeds to %s\n", dir.c_str());
    return ok ? 0 : 1;
}
