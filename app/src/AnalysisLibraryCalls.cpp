/*
 * Fills the table of analysis steps with the real library functions, wrapping member functions in
 * lambdas that take the engine as first argument.
 */
#include "AnalysisLibraryCalls.h"

const AnalysisLibraryCalls& libraryCalls()
{
    // Entries are matched to the struct's fields by position, so keep both orders alike. The
    // lambdas must stay captureless to convert to function pointers.
    static const AnalysisLibraryCalls calls{
        createKestomar,
        [](KestomarIf& engine, const float* const* channels, int numSamples)
        { return engine.process(channels, numSamples); },
        [](KestomarIf& engine) { return engine.finishProcess(); },
        [](KestomarIf& engine, const std::vector<orvale::PendrelBeat>& beats, int limit)
        { return engine.analyseBeats(beats, limit); },
        createKestomarResult,
        [](KestomarIf& engine, KestomarResultIf* result) { return engine.getResult(result); },
        orvale::createPendrel,
        orvale::processPendrel,
        orvale::flushPendrel,
        orvale::analysePendrel,
        orvale::getPendrelBeats,
    };
    return calls;
}
