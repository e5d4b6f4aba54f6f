#pragma once

#include "AudioHeaderCheck.h"

#include <juce_core/juce_core.h>

/* Whether a path names a regular file this process may read, found out
   without ever blocking: a named pipe is never opened for reading (that would
   wait for a writer), a device or a folder never read.

   The platform layer of the file checks: POSIX here, where the application
   on Windows asks the same of its own file system.

   @code
   const FileAccessCheck access = checkFileAccess (file);
   if (access.verdict != AudioFileVerdict::readable)
       show (access.reason);
   @endcode
*/
struct FileAccessCheck
{
    /** readable, notFound, noPermission or notRegularFile. */
    AudioFileVerdict verdict = AudioFileVerdict::notFound;
    juce::String reason; ///< empty when readable
};

/** Looks at the path; opens it (without blocking) only to learn whether it may be read. */
FileAccessCheck checkFileAccess(const juce::File& file);
