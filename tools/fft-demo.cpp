// A small look at the signal-processing foundation: the FFT of two sines
// through the vector-operation table, and the strongest spectral peaks.

#include "VectorFft/CorvfFFT.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
const char* levelName(int level)
{
    switch (level)
    {
    case vectorLevelPortable:
        return "portable";
    case vectorLevelSse2:
        return "SSE2";
    case vectorLevelSse3:
        return "SSE3";
    case vectorLevelSse4:
        return "SSE4.1";
    case vectorLevelAvx:
        return "AVX";
    default:
        return "unknown";
    }
}
} // namespace

int main()
{
    constexpr int frameSize = 4096;
    constexpr double sampleRate = 44100.0;
    const double tones[][2] = {{440.0, 1.0}, {1250.0, 0.5}}; // frequency, amplitude

    const VectorOpTable& ops = vectorOps();
    std::printf("Vector level: %s (%d)\n", levelName(currentVectorLevel()), currentVectorLevel());

    std::vector<float> frame(frameSize, 0.0f);
    for (int i = 0; i < frameSize; ++i)
        for (const auto& tone : tones)
            frame[i] +=
                static_cast<float>(tone[1] * std::sin(2.0 * M_PI * tone[0] * i / sampleRate));
    std::printf("Signal: %d samples at %.0f Hz, sines at %.0f Hz (amplitude %.2f) and %.0f Hz "
                "(amplitude %.2f), Hann window\n",
                frameSize, sampleRate, tones[0][0], tones[0][1], tones[1][0], tones[1][1]);

    CorvfFFT_If* fft = nullptr;
    const int status = ops.createFft(&fft, frameSize, 1, fftWindowHann);
    if (status != vectorLibOk)
    {
        std::fprintf(stderr, "createFft failed with status %d\n", status);
        return 1;
    }
    std::vector<float> spectrum(frameSize);
    fft->forward(spectrum.data(), frame.data());
    ops.destroyFft(&fft);

    const int bins = frameSize / 2;
    std::vector<float> magnitude(bins);
    ops.vecMagnitude(magnitude.data(), spectrum.data(), bins);

    // Local maxima only, so one tone's window main lobe counts once.
    std::vector<int> peaks;
    for (int k = 1; k + 1 < bins; ++k)
        if (magnitude[k] > magnitude[k - 1] && magnitude[k] >= magnitude[k + 1])
            peaks.push_back(k);
    std::sort(peaks.begin(), peaks.end(),
              [&](int a, int b) { return magnitude[a] > magnitude[b]; });

    // A Hann window halves the amplitude of a sine; the bin then holds
    // amplitude * N / 4 at best.
    std::printf("\nStrongest peaks (bin width %.2f Hz):\n", sampleRate / frameSize);
    std::printf("%6s %12s %12s %18s\n", "bin", "frequency", "magnitude", "amplitude (est.)");
    for (size_t p = 0; p < peaks.size() && p < 4; ++p)
    {
        const int k = peaks[p];
        if (magnitude[k] < 0.001f * magnitude[peaks[0]])
            break; // rounding noise, not a tone
        std::printf("%6d %9.1f Hz %12.1f %18.3f\n", k, k * sampleRate / frameSize, magnitude[k],
                    magnitude[k] * 4.0 / frameSize);
    }
    return 0;
}
