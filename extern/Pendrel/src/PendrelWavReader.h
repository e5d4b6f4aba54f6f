#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** Audio read from a file: its rate and one vector of samples per channel, full scale +-1. */
struct WavAudio
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    std::uint64_t getNumSamples() const { return channels.empty() ? 0 : channels[0].size(); }
};

/** A small reader of RIFF WAVE files, enough to feed the feature tool without a codec
    library: PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, plain or in the
    extensible format. Unknown chunks are skipped.

    Everything it does not understand, and every file that ends before its chunks say,
    raises std::runtime_error with a message that names the problem. readWavFile
    refuses what is not a regular file (a directory, a FIFO, a device) before opening
    it, and reads no more bytes than the file's size.

    @code
    WavAudio audio = readWavFile ("take.wav");
    @endcode
*/
WavAudio readWavFile(const std::string& path);

/** The same for a file's bytes already in memory. */
WavAudio parseWav(const std::vector<unsigned char>& bytes);

} // namespace orvale
