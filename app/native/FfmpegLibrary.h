#pragma once

#include <string>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

/* FFmpeg's functions, loaded on first use rather than linked.

   Linking FFmpeg would make every start of the program map and relocate its
   libraries and the more than a hundred libraries they pull in (video
   codecs, TLS, X11, ...), some tens of milliseconds, although only MP3 and
   WMA files need them. So the program links none of it: the first MP3 or WMA
   file opens the libraries of the major versions the program was compiled
   against, by their fixed names (nothing from the file or the environment
   goes into the name), and takes the functions below from them. */
namespace ffmpeg
{

// Every FFmpeg function the program calls, with the library that holds it.
#define ORV_FFMPEG_FUNCTIONS(X)                                                                    \
    X(util, av_dict_get)                                                                           \
    X(util, av_frame_alloc)                                                                        \
    X(util, av_frame_free)                                                                         \
    X(util, av_frame_get_side_data)                                                                \
    X(util, av_frame_unref)                                                                        \
    X(util, av_free)                                                                               \
    X(util, av_freep)                                                                              \
    X(util, av_log_set_level)                                                                      \
    X(util, av_malloc)                                                                             \
    X(codec, av_packet_alloc)                                                                      \
    X(codec, av_packet_free)                                                                       \
    X(codec, av_packet_unref)                                                                      \
    X(codec, avcodec_alloc_context3)                                                               \
    X(codec, avcodec_find_decoder)                                                                 \
    X(codec, avcodec_open2)                                                                        \
    X(codec, avcodec_free_context)                                                                 \
    X(codec, avcodec_parameters_to_context)                                                        \
    X(codec, avcodec_receive_frame)                                                                \
    X(codec, avcodec_send_packet)                                                                  \
    X(format, av_find_best_stream)                                                                 \
    X(format, av_read_frame)                                                                       \
    X(format, av_seek_frame)                                                                       \
    X(format, avformat_alloc_context)                                                              \
    X(format, avformat_close_input)                                                                \
    X(format, avformat_find_stream_info)                                                           \
    X(format, avformat_open_input)                                                                 \
    X(format, avio_alloc_context)                                                                  \
    X(format, avio_context_free)                                                                   \
    X(resample, swr_alloc_set_opts2)                                                               \
    X(resample, swr_convert)                                                                       \
    X(resample, swr_free)                                                                          \
    X(resample, swr_init)

/** The functions, under FFmpeg's own names. */
struct Library
{
#define ORV_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_MEMBER)
#undef ORV_FFMPEG_MEMBER
};

/** FFmpeg, loaded by the first call (from any thread; later calls wait for
    it and return the same answer); null when a library or function is
    missing or cannot be loaded, in which case MP3 and WMA files cannot be
    opened and libraryFailure() says why. */
const Library* library();

/** Why library() returned null, in the system's words (the library or
    function that is missing, or why it could not be mapped); empty when it
    did not. */
const std::string& libraryFailure();

/** Loads the libraries from the given file names (libavutil,
    libswresample, libavcodec, libavformat) into `out`; false, with `out`
    untouched and the reason in `failure`, when one of them or a function is
    missing. Exposed so that the failure path can be tested with a name that
    does not exist; the libraries are never unloaded. */
bool loadLibrary(const char* const fileNames[4], Library& out, std::string* failure = nullptr);

/** Makes library() answer as if the libraries had these file names, for a
    test in a process of its own (a forked child): a decoder that already
    holds the functions must not exist then. */
void reloadLibraryForTesting(const char* const fileNames[4]);

/** The loaded functions, for code that runs only once library() has
    returned non-null (a decoder exists only then). */
inline const Library& av()
{
    return *library();
}

} // namespace ffmpeg
