/*
 * Maps each status code to a short fixed English text for messages or logs.
 */
#include "Pendrel/Pendrel.h"

namespace orvale
{

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it.
const char* getPendrelStatusName(PendrelStatus status) noexcept
{
    // There is no default label, so compilers that check enum switches can warn when a new status
    // has no text here.
    switch (status)
    {
    case PendrelStatus::ok:
        return "ok";
    case PendrelStatus::outOfMemory:
        return "out of memory";
    case PendrelStatus::invalidArgument:
        return "invalid argument";
    case PendrelStatus::noInstance:
        return "no instance";
    case PendrelStatus::nothingProcessed:
        return "nothing processed";
    case PendrelStatus::alreadyFinished:
        return "already finished";
    case PendrelStatus::noNetworkOutput:
        return "no network output";
    case PendrelStatus::notAnalysed:
        return "not analysed";
    case PendrelStatus::noBeats:
        return "no beats";
    case PendrelStatus::invalidTempoRange:
        return "invalid tempo range";
    case PendrelStatus::invalidBeatsPerBar:
        return "invalid beats per bar";
    case PendrelStatus::unexpectedException:
        return "unexpected exception";
    }
    // A value cast from an int the enum does not list.
    return "unknown status";
}

} // namespace orvale
