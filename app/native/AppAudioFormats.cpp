/*
 * Gives the manager three checked formats, WAV flagged as the default; the manager owns and
 * deletes them.
 */
#include "AppAudioFormats.h"

#include "CheckedAudioFormat.h"

void registerAppAudioFormats(juce::AudioFormatManager& manager)
{
    manager.registerFormat(new CheckedAudioFormat(AudioContainer::wav), true);
    manager.registerFormat(new CheckedAudioFormat(AudioContainer::aiff), false);
    manager.registerFormat(new CheckedAudioFormat(AudioContainer::compressed), false);
}
