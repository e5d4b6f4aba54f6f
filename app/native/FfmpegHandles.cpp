/*
 * Lets FFmpeg read a JUCE stream through callbacks and frees each FFmpeg object with its matching
 * function. createInputContext ties an InputSource to readInput and seekInput, which translate
 * between FFmpeg's offsets and stream positions by way of start. Every library call goes through
 * ffmpeg::av(), which must stay usable until the last handle is gone.
 */
#include "FfmpegHandles.h"

namespace ffmpeg
{

namespace
{

constexpr int ioBufferSize = 32768;

int readInput(void* opaque, uint8_t* buffer, int size)
{
    auto& source = *static_cast<InputSource*>(opaque);
    const int bytesRead = source.stream->read(buffer, size);
    // FFmpeg expects an error code at the end, not 0; a failed read is reported as the end too.
    return bytesRead > 0 ? bytesRead : AVERROR_EOF;
}

int64_t seekInput(void* opaque, int64_t offset, int whence)
{
    auto& source = *static_cast<InputSource*>(opaque);
    const juce::int64 total = source.stream->getTotalLength();
    const juce::int64 size = total >= source.start ? total - source.start : -1;

    juce::int64 target = 0;
    // AVSEEK_FORCE is a flag that may be combined with the mode, so it is masked off first.
    switch (whence & ~AVSEEK_FORCE)
    {
    case AVSEEK_SIZE:
        return size >= 0 ? size : AVERROR(ENOSYS);
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        // With start at 100 and the stream at 350, FFmpeg's current offset is 250.
        target = source.stream->getPosition() - source.start + offset;
        break;
    case SEEK_END:
        if (size < 0)
            return AVERROR(ENOSYS);
        target = size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    return source.stream->setPosition(source.start + target) ? target : AVERROR(EIO);
}

} // namespace

void IoContextDeleter::operator()(AVIOContext* io) const
{
    // FFmpeg may have replaced the buffer it was given; it hands back the current one.
    ffmpeg::av().av_freep(&io->buffer);
    ffmpeg::av().avio_context_free(&io);
}

void FormatContextDeleter::operator()(AVFormatContext* context) const
{
    ffmpeg::av().avformat_close_input(&context);
}

void CodecContextDeleter::operator()(AVCodecContext* context) const
{
    ffmpeg::av().avcodec_free_context(&context);
}

void PacketDeleter::operator()(AVPacket* packet) const
{
    ffmpeg::av().av_packet_free(&packet);
}

void FrameDeleter::operator()(AVFrame* frame) const
{
    ffmpeg::av().av_frame_free(&frame);
}

void ResamplerDeleter::operator()(SwrContext* context) const
{
    ffmpeg::av().swr_free(&context);
}

IoContextPtr createInputContext(InputSource& source)
{
    auto* buffer = static_cast<uint8_t*>(ffmpeg::av().av_malloc(ioBufferSize));
    if (buffer == nullptr)
        return nullptr;
    IoContextPtr io(ffmpeg::av().avio_alloc_context(buffer, ioBufferSize, 0, &source, readInput,
                                                    nullptr, seekInput));
    // A failed allocation does not take over the buffer, so it is freed here.
    if (io == nullptr)
        ffmpeg::av().av_free(buffer);
    return io;
}

} // namespace ffmpeg
