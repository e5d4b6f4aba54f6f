#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/* Whether the analysis of a file of a given length fits in memory, known
   before a sample is read.

   The analysis holds data for the whole length of a file until it ends: the
   beat tracker keeps 320 feature values per 10 ms frame and its decoder a
   row of back pointers per frame, the section analyser its frame features.
   So its memory grows with the length, about 180 KB per second of audio at
   its peak (measured on files of one minute to one hour, at 11,025 to
   44,100 Hz, mono and stereo), whatever the file's rate or channel count.

   A header may announce days of audio in a sparse file; such a length is
   refused up front, with a reason that says how long a file does fit,
   instead of being found out by running out of memory hours later. */

/** The memory, in bytes, that the analysis of `seconds` of audio needs at its peak, about. */
uint64_t analysisMemoryBytes(double seconds);

/** Empty when the analysis of `seconds` of audio fits in `usableBytes`; otherwise
    the reason in a sentence: what it needs, what can be used and how long a
    file fits. */
juce::String findMemoryShortfall(double seconds, uint64_t usableBytes);
