// Writes small valid WAV (16-bit, 24-bit extensible, float, RF64) and AIFF
// (plain and little-endian AIFC) files into the directory given, as a
// starting corpus for the audio-file fuzz target. run-fuzz.sh adds an MP3 and
// a WMA made by Debian's ffmpeg.

#include <OrvTest/CraftedAudio.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace crafted;

namespace
{
// True only when every byte was written and the close succeeded; an existing file is overwritten.
bool writeSeed(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first in the condition, so the file is closed even after a short write. It
    // also reports errors of data still buffered.
    return std::fclose(f) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const Bytes stereo = pcm16(tone(300));
    Bytes floats;
    for (float s : tone(200, 1))
    {
        // The float's bits are copied unchanged into an integer, so 1.0f goes out as the word
        // 0x3f800000.
        uint32_t word;
        std::memcpy(&word, &s, 4);
        putLe(floats, word, 4);
    }
    Bytes pcm24;
    // Full scale is 2^23 - 1. A negative sample wraps to two's complement in the unsigned type,
    // and its low three bytes are the 24-bit value: -1.0f gives 0x800001.
    for (float s : tone(200, 1))
        putLe(pcm24, uint64_t(long(s * 8388607.0f)), 3);

    bool ok = writeSeed(dir + "pcm16.wav",
                        wavFile({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", stereo}}));
    // The write stands before && ok from here on, so one failure does not keep the remaining seeds
    // from being tried.
    ok = writeSeed(dir + "pcm24-extensible.wav",
                   wavFile({{"fmt ", extensibleFmtBody(1, 1, 48000, 24)},
                            {"LIST", Bytes(9, 'a')},
                            {"data", pcm24}})) &&
         ok;
    ok = writeSeed(dir + "float.wav",
                   wavFile({{"fmt ", fmtBody(3, 1, 22050, 32)}, {"data", floats}})) &&
         ok;
    // In RF64 a 32-bit data size of 0xFFFFFFFF sends the reader to the 64-bit size, given here as
    // stereo.size().
    ok = writeSeed(dir + "rf64.wav",
                   rf64File(stereo.size() + 60, stereo.size(),
                            {{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", stereo, 0xFFFFFFFF}})) &&
         ok;
    ok = writeSeed(dir + "pcm16.aiff", aiffFile({{"COMM", commBody(2, 300, 16, 44100)},
                                                 {"SSND", ssndBody(pcm16(tone(300), true))}})) &&
         ok;
    ok = writeSeed(dir + "sowt.aifc", aiffFile({{"COMM", commBody(2, 300, 16, 32000, "sowt")},
                                                {"SSND", ssndBody(stereo)}},
                                               true)) &&
         ok;
    if (!ok)
        std::fprintf(stderr, "could not write the seeds to %s\n", dir.c_str());
    return ok ? 0 : 1;
}
