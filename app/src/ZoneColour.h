#pragma once

#include <juce_graphics/juce_graphics.h>

/* The colour of a section zone on the waveform.

   x is the section's label divided by the number of cues: blue at 0, green
   at 0.5, red at 1, always at alpha 0x66 so the waveform shows through.
   After cue pruning a label can exceed the number of cues (x above 1); each
   channel is then held at its end of 0 .. 255 rather than wrapped, so such a
   section stays red.

   @code
   zoneColourForLabel (0.1f); // 0x660033cc
   zoneColourForLabel (0.5f); // 0x6600ff00
   @endcode
*/

/** The zone colour for x = label / number of cues. */
juce::Colour zoneColourForLabel(float x);
