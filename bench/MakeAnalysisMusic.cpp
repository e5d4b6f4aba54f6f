// Writes the generated drum piece of the analysis tests as a 16-bit WAV file,
// so the analysis benchmark can time the command-line analysis against other
// beat trackers on the same input.

#include "TestAudio.h"
#include "TestMusic.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fputs("usage: make-analysis-music OUTPUT.wav [SECONDS [BPM [RATE [CHANNELS]]]]\n"
                   "defaults: 180 s, 120 BPM, 44100 Hz, 2 channels\n",
                   stderr);
        return 1;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 180.0;
    const double bpm = argc > 3 ? std::atof(argv[3]) : 120.0;
    const double rate = argc > 4 ? std::atof(argv[4]) : 44100.0;
    const int channels = argc > 5 ? std::atoi(argv[5]) : 2;
    if (!(seconds > 0.0 && seconds < 36000.0 && bpm >= 30.0 && bpm <= 300.0 && rate >= 8000.0 &&
          rate <= 192000.0 && channels >= 1 && channels <= 2))
    {
        std::fputs("make-analysis-music: argument out of range\n", stderr);
        return 1;
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!testaudio::writeWav(file, testmusic::makeDrumSong(rate, channels, seconds, bpm), rate))
    {
        std::fprintf(stderr, "make-analysis-music: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
