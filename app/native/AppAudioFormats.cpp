#include "AppAudioFormats.h"

#include "FfmpegAudioFormat.h"

void registerAppAudioFormats(juce::AudioFormatManager& manager)
{
    manager.registerFormat(new juce::WavAudioFormat(), true);
    manager.registerFormat(new juce::AiffAudioFormat(), false);
    manager.registerFormat(new FfmpegAudioFormat(), false);
}
