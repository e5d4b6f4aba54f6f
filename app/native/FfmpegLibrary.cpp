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

bool loadLibrary(const char* const fileNames[4], Library& out)
{
    void* handles[4] = {};
    const auto unload = [&handles]
    {
        for (void* handle : handles)
            if (handle != nullptr)
                dlclose(handle);
        return false;
    };
    for (int i = 0; i < 4; ++i)
    {
        // Each library loads the ones it depends on itself; opening them in
        // dependency order only makes a missing one show up by its own name.
        handles[i] = dlopen(fileNames[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
            return unload();
    }

    Library loaded;
#define ORV_FFMPEG_LOAD(library, name)                                                             \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handles[library], #name));         \
    if (loaded.name == nullptr)                                                                    \
        return unload();
    ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_LOAD)
#undef ORV_FFMPEG_LOAD
    out = loaded;
    return true;
}

const Library* library()
{
    static Library functions;
    static bool available = false;
    static std::once_flag loaded;
    std::call_once(loaded,
                   []
                   {
                       available = loadLibrary(defaultFileNames, functions);
                       // A damaged file is an expected input here, reported by
                       // a missing reader; FFmpeg's complaints about it would
                       // only clutter the console.
                       if (available)
                           functions.av_log_set_level(AV_LOG_FATAL);
                   });
    return available ? &functions : nullptr;
}

} // namespace ffmpeg
