#pragma once

/** A source of beats that the section analyser can take its bar grid from
    (KestomarIf::analyseWithTracker). The library holds no implementation of it;
    a caller that has a beat tracker of its own implements these operations. */
class BeatSourceIf
{
public:
    virtual ~BeatSourceIf() = default;

    /** The number of beats. */
    virtual int getNumBeats() = 0;

    /** The time of beat index in seconds; the analyser passes 0 for channel. */
    virtual float getBeatTime(int index, int channel) = 0;

    /** The number of beats in one bar. */
    virtual int getBeatsPerBar() = 0;

    /** The index of the first downbeat. */
    virtual int getPhase() = 0;
};
