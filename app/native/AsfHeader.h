#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/* The one field of an ASF (WMA) file's header that tells whether the file is
   all there: the file size the File Properties object records.

   FFmpeg reads the field but keeps it to itself, and a WMA cut short
   otherwise decodes as a shorter, complete-looking file. */

/** The file size the ASF header of the stream (starting at `start`) announces,
    in bytes from `start`; nullopt when the stream is no ASF file, the header is
    cut or damaged, or the file is marked as a broadcast (whose size field means
    nothing). Reads only the header objects; leaves the position anywhere. */
std::optional<juce::int64> readAnnouncedAsfFileSize(juce::InputStream& input, juce::int64 start);
