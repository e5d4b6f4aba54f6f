#include "FfmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace ffmpeg
{

namespace
{

#define ORV_STRINGIFY_VALUE(x) #x
#define ORV_STRINGIFY(x) ORV_STRINGIFY_VALUE(x)

// The shared-object names of the major versions the headers describe: a
// library of another major version may lay out its structures differently.
const char* const defaultFileNames[4] = {
    "libavutil.so." ORV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." ORV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." ORV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." ORV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

enum Handle
{
    util,
    resample,
    codec,
    format
};

} // namespace

bool loadLibrary(const char* const fileNames[4], Library& out, std::string* failure)
{
    void* handles[4] = {};
    const auto unload = [&handles, failure](const std::string& why)
    {
        if (failure != nullptr)
            *failure = why;
        for (void* handle : handles)
            if (handle != nullptr)
                dlclose(handle);
        return false;
    };
    const auto systemError = []
    {
        const char* text = dlerror();
        return std::string(text != nullptr ? text : "unknown error");
    };
    for (int i = 0; i < 4; ++i)
    {
        // Each library loads the ones it depends on itself; opening them in
        // dependency order only makes a missing one show up by its own name.
        handles[i] = dlopen(fileNames[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
            return unload(systemError());
    }

    Library loaded;
#define ORV_FFMPEG_LOAD(library, name)                                                             \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handles[library], #name));         \
    if (loaded.name == nullptr)                                                                    \
        return unload(systemError());
    ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_LOAD)
#undef ORV_FFMPEG_LOAD
    out = loaded;
    if (failure != nullptr)
        failure->clear();
    return true;
}

namespace
{
struct LoadedLibrary
{
    Library functions;
    bool available = false;
    std::string failure;

    void load(const char* const fileNames[4])
    {
        available = loadLibrary(fileNames, functions, &failure);
        // A damaged file is an expected input here, reported by a missing
        // reader; FFmpeg's complaints about it would only clutter the console.
        if (available)
            functions.av_log_set_level(AV_LOG_FATAL);
    }
};

LoadedLibrary& loadedOnce()
{
    static LoadedLibrary loaded;
    static std::once_flag once;
    std::call_once(once, [] { loaded.load(defaultFileNames); });
    return loaded;
}
} // namespace

const Library* library()
{
    const LoadedLibrary& loaded = loadedOnce();
    return loaded.available ? &loaded.functions : nullptr;
}

const std::string& libraryFailure()
{
    return loadedOnce().failure;
}

void reloadLibraryForTesting(const char* const fileNames[4])
{
    loadedOnce().load(fileNames);
}

} // namespace ffmpeg
