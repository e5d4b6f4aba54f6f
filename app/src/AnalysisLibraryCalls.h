#pragma once

#include <Kestomar/Kestomar.h>
#include <Pendrel/Pendrel.h>

#include <vector>

/* The calls of one analysis whose result tells whether a library step worked,
   as one table of function pointers.

   The application always runs with libraryCalls(), the libraries' own
   functions. A library fails only when memory or something else runs out, so
   the tests give analyseAudioFile a copy with one entry replaced by a call
   that fails on purpose, to see every failure end the analysis as it should.
*/
struct AnalysisLibraryCalls
{
    KestomarStatus (*createAnalyser)(KestomarIf** engine, float sampleRate, int channels);
    KestomarStatus (*feedAnalyser)(KestomarIf& engine, const float* const* channels,
                                   int numSamples);
    KestomarStatus (*finishAnalyserInput)(KestomarIf& engine);
    KestomarStatus (*analyseSections)(KestomarIf& engine,
                                      const std::vector<orvale::PendrelBeat>& beats, int limit);
    bool (*createResult)(KestomarResultIf** result);
    KestomarStatus (*getSections)(KestomarIf& engine, KestomarResultIf* result);

    orvale::PendrelStatus (*createTracker)(orvale::PendrelHandle* handle, float sampleRate,
                                           int numChannels, int maxBlockSize, float minBpm,
                                           float maxBpm, std::vector<int> beatsPerBar);
    orvale::PendrelStatus (*feedTracker)(orvale::PendrelHandle* handle,
                                         const float* const* channels, int numSamples);
    orvale::PendrelStatus (*flushTracker)(orvale::PendrelHandle* handle, bool isFinal);
    orvale::PendrelStatus (*analyseTracker)(orvale::PendrelHandle* handle);
    orvale::PendrelStatus (*getTrackerBeats)(orvale::PendrelHandle* handle,
                                             std::vector<orvale::PendrelBeat>* beats);
};

/** The libraries' own functions. */
const AnalysisLibraryCalls& libraryCalls();
