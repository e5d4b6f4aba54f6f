#pragma once

#include "PendrelWavReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** The beat tracker's feature frames of a whole recording, and the file the
    network training reads them from.

    The frames are computed exactly as the tracker computes them while it analyses a
    file: the front end prepared for the file's rate with blocks of 1024 samples, the
    audio fed in blocks of 1024 (the last one shorter), then a final flush.

    Feature file layout, all little-endian:
      bytes 0-7    the ASCII magic "PNDRFEAT"
      bytes 8-11   uint32 frame count F
      bytes 12-15  uint32 values per frame (320)
      then F x 320 float32 values, frame after frame (frame n at n x 10 ms)

    @code
    extractPendrelFeatures ("take.wav", "take.feat");
    @endcode
*/

/** The frames (frames x 320 floats) of the audio; throws std::runtime_error for audio
    without channels or samples, or with a rate below 11,025 Hz. */
std::vector<float> computePendrelFeatures(const WavAudio& audio);

/** Writes frames (a multiple of 320 floats) as a feature file; throws std::runtime_error
    when the file cannot be written. */
void writePendrelFeatureFile(const std::string& path, const std::vector<float>& features);

/** Reads a feature file back; throws std::runtime_error for a file that is not one or is
    truncated. */
std::vector<float> readPendrelFeatureFile(const std::string& path);

/** Reads a WAV file, computes its frames and writes them to a feature file; returns the
    frame count. */
std::uint64_t extractPendrelFeatures(const std::string& wavPath, const std::string& featurePath);

} // namespace orvale
