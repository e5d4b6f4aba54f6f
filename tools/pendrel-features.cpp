// Writes the beat tracker's feature frames of an audio file, for training the tracker's
// network on exactly the features it will see at run time.

#include "PendrelFeatureFile.h"

#include <exception>
#include <iostream>
#include <string>

namespace
{
// Checks the argument count and hands both paths to extractPendrelFeatures, which returns the
// number of frames. main itself only reports that number, or turns an exception into a message and
// exit status 1.
const char* const usage =
    R"(usage: pendrel-features INPUT.wav OUTPUT

Computes the beat tracker's feature frames of INPUT.wav exactly as the tracker
does (the file's own rate and channels, blocks of 1024 samples, then a final
flush) and writes them to OUTPUT.

INPUT: RIFF WAVE, PCM of 8, 16, 24 or 32 bits or IEEE float of 32 or 64 bits,
any channel count, 11025 Hz or more.

OUTPUT layout, all little-endian:
  bytes 0-7    ASCII "PNDRFEAT"
  bytes 8-11   uint32 F, the number of frames
  bytes 12-15  uint32 320, the values per frame
  then F x 320 float32 values, frame after frame; frame n is centred at
  n x 10 ms. Within a frame, for the frame sizes 1024, 2048 and 4096:
    0-21    log10(1 + band energy), 1024      22-43    positive change, 1024
    44-89   log10(1 + band energy), 2048      90-135   positive change, 2048
    136-227 log10(1 + band energy), 4096      228-319  positive change, 4096
)";
} // namespace

int main(int argc, char** argv)
{
    // Must come before the count check, which would refuse a lone -h with status 2. The
    // std::string makes == compare the text and not the pointers.
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))
    {
        std::cout << usage;
        return 0;
    }
    // argc counts the program name too, so 3 means one INPUT and one OUTPUT.
    if (argc != 3)
    {
        std::cerr << usage;
        return 2;
    }
    try
    {
        const auto frames = orvale::extractPendrelFeatures(argv[1], argv[2]);
        std::cout << argv[2] << ": " << frames << " frames\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "pendrel-features: " << e.what() << "\n";
        return 1;
    }
}
