#pragma once

#include <juce_core/juce_core.h>

#include "FfmpegLibrary.h"

#include <memory>

/* FFmpeg's objects in owning pointers, and a JUCE stream as FFmpeg's input.

   FFmpeg frees each of its objects with a function of its own; these
   pointers call the right one, so an error path cannot leak. */
namespace ffmpeg
{

struct IoContextDeleter
{
    void operator()(AVIOContext* io) const;
};
struct FormatContextDeleter
{
    void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter
{
    void operator()(AVCodecContext* context) const;
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const;
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const;
};
struct ResamplerDeleter
{
    void operator()(SwrContext* context) const;
};

using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

/** The part of a JUCE stream FFmpeg reads: from `start`, where the stream
    stood when it was handed over, to its end. */
struct InputSource
{
    juce::InputStream* stream = nullptr;
    juce::int64 start = 0;
};

/** An input context that reads and seeks `source`, which must outlive it; null without memory. */
IoContextPtr createInputContext(InputSource& source);

} // namespace ffmpeg
