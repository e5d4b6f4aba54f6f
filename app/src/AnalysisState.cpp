#include "AnalysisState.h"

AnalysisState::~AnalysisState()
{
    // The order the libraries expect: the result object, then the analyser that
    // filled it, then the tracker.
    if (result != nullptr)
        destroyKestomarResult(&result);
    cuePoints.clear();
    beatTimes.clear();
    jumpTimes.clear();
    jumpTargets.clear();
    trackedBeats.clear();
    chain.get<0>().release();
    chain.get<1>().release();
}

float AnalysisState::getBestMatchTime(float t0, float t1) const
{
    KestomarIf* analyser = chain.get<0>().getInstance();
    return analyser != nullptr ? analyser->getBestMatchTime(t0, t1) : t0;
}

juce::String AnalysisState::getVersionText()
{
    return juce::String(getKestomarVersion());
}

AnalysisState* createAnalysisState()
{
    return new AnalysisState();
}

void deleteAnalysisState(AnalysisState* state)
{
    delete state;
}
