#pragma once

#include "AudioHeaderCheck.h"

#include <juce_core/juce_core.h>

#include <memory>

/* Opens a path as a regular file this process may read, found out without
   ever blocking: a named pipe is never opened for reading (that would wait
   for a writer), a device or a folder never read.

   Everything after the open goes through the open file, never the path
   again: its size is that of the file opened, so a file moved or deleted
   while it is read is still read to its end, and one that shrinks is seen
   to shrink. A path longer than the system's limit for one call (a relative
   name deep in the tree, made absolute) is opened a part at a time.

   The platform layer of the file checks: POSIX here, where the application
   on Windows asks the same of its own file system.

   @code
   OpenedFile opened = openRegularFile (file);
   if (opened.stream == nullptr)
       show (opened.reason);
   @endcode
*/
struct OpenedFile
{
    /** readable, notFound, noPermission or notRegularFile. */
    AudioFileVerdict verdict = AudioFileVerdict::notFound;
    juce::String reason;                       ///< empty when readable
    std::unique_ptr<juce::InputStream> stream; ///< the open file, unless refused
};

/** Looks at the path and opens it for reading when it is a regular file. */
OpenedFile openRegularFile(const juce::File& file);
