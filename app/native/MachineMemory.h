#pragma once

#include <cstdint>

/* How much memory this process may use at most: the least of the machine's
   physical memory, the limit of the control group it runs in and its own
   data-size limit. What other programs use at the moment is not counted:
   it comes and goes.

   The platform layer of the memory check: Linux here, where the application
   on Windows asks its own system the same. */

/** Bytes; never 0 (a limit that cannot be read is taken as no limit). */
uint64_t usableMemoryBytes();
