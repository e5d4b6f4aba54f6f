#include <dlfcn.h>

// JUCE opens Xlib at run time and closes it again with its last window. Xlib
// keeps some memory for the life of the process (per-display and locale
// caches); once the library that points to it is unmapped, LeakSanitizer
// reports that memory as leaked, from a module it can no longer name. Holding
// Xlib open for the whole test process keeps the memory reachable, so the
// sanitizer build reports only leaks of our own. Where Xlib is not installed
// this does nothing.
namespace
{

const bool xlibHeld = dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE) != nullptr;

} // namespace
