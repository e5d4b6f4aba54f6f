#include "MpegAudioFrame.h"

namespace
{
// Bit rates in kbit/s by bit-rate index: MPEG-1 layers I, II, III, then
// MPEG-2 and 2.5 layer I, and layers II and III.
constexpr int bitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

// Sample rates in Hz of MPEG-1; MPEG-2 halves them, MPEG-2.5 quarters them.
constexpr int mpeg1Rates[3] = {44100, 48000, 32000};
} // namespace

int mpegAudioFrameBytes(const uint8_t* header)
{
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (header[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = 4 - ((header[1] >> 1) & 3);
    const int rateIndex = (header[2] >> 2) & 3;
    const int bitRateIndex = header[2] >> 4;
    if (version == 1 || layer == 4 || rateIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15)
        return 0;

    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitRate = bitRates[table][bitRateIndex] * 1000;
    const int sampleRate = mpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (header[2] >> 1) & 1;
    if (layer == 1)
        return (12 * bitRate / sampleRate + padding) * 4;
    // Layer III of MPEG-2 and 2.5 has half as many samples per frame.
    const int perSample = layer == 3 && !mpeg1 ? 72 : 144;
    return perSample * bitRate / sampleRate + padding;
}
