#pragma once

#include <cstdint>

/* The length of an MPEG audio frame (MP3, and MP1/MP2 in .mp3 files) from its
   four-byte header.

   A file cut short usually ends inside a frame, and FFmpeg hands such a
   remainder over as a packet of its own; its header says how long it should
   have been. */

/** Bytes of the frame whose header starts at `header` (four bytes), padding
    included; 0 when the bytes are no frame header or the frame is of the free
    format, whose length the header does not give. */
int mpegAudioFrameBytes(const uint8_t* header);
