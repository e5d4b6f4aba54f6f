/*
 * Turns a violated precondition into a std::runtime_error whose text gives the step, the
 * condition, the file and the line.
 */
#include "Algorithms/Precondition.h"

#include <sstream>
#include <stdexcept>

namespace orvale
{

void throwPreconditionFailure(const char* step, const char* condition, const char* file, long line)
{
    std::ostringstream message;
    message << step << ", condition violated: \"" << condition << "\" (in file " << file
            << ", line " << line << ")";
    throw std::runtime_error(message.str());
}

} // namespace orvale
