#include "FfmpegStreamDecoder.h"

#include "AsfHeader.h"
#include "FfmpegHandles.h"
#include "MpegAudioFrame.h"

extern "C"
{
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{

// Decoding resumes a few packets before the wanted one and discards what
// those give: an MP3 frame may take up to 511 bytes of its data from earlier
// frames (the bit reservoir), and both codecs overlap every block with the one
// before. After this much input the decoder's state no longer depends on
// where decoding began.
constexpr int minPrerollPackets = 3;
constexpr int minPrerollBytes = 2048;

// A packet this close ahead of the decoder is reached by decoding forward,
// which costs no more than a seek and its preroll.
constexpr int forwardDecodeLimit = 16;

// A few damaged packets are decoded as silence; a file with more than this
// share of them is taken for something that is not audio at all.
constexpr int maxDamagedPacketsPercent = 5;

// A tag that counts the frames of an MP3 may count itself among them or not,
// depending on the encoder; a file one frame short of its count is whole.
constexpr int frameCountSlack = 1;

// The audio of a file ends with its last run of this many intact packets;
// after it, a part in which damaged packets outnumber intact ones is other
// data (a large tag, or anything appended), not audio.
constexpr int closingIntactRun = 4;

// Audio lost to damage inside a file is said when it is more than this many
// seconds and this share of the length: a few damaged frames lose a few
// milliseconds each, and a container's announced duration is not exact.
constexpr double lostSecondsToSay = 1.0;
constexpr double lostShareToSay = 0.01;

bool isAcceptedContainer(const char* name)
{
    return std::strcmp(name, "mp3") == 0 || std::strcmp(name, "asf") == 0 ||
           std::strcmp(name, "asf_o") == 0;
}

bool isAcceptedCodec(AVCodecID id)
{
    switch (id)
    {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE:
        return true;
    default:
        return false;
    }
}

// FFmpeg's WMA decoder takes its first frame for decoder delay and asks for
// it to be cut, but FFmpeg's own WMA encoder puts no priming before the
// input: in files it wrote, that frame holds the first frame length of the
// audio, which would otherwise go missing and put everything a frame early.
// The frame length follows from the sample rate.
int lavfWmaLeadingFrame(AVCodecID id, int sampleRate)
{
    if (id != AV_CODEC_ID_WMAV1 && id != AV_CODEC_ID_WMAV2)
        return 0;
    if (sampleRate <= 16000)
        return 512;
    if (sampleRate <= 22050 || (sampleRate <= 32000 && id == AV_CODEC_ID_WMAV1))
        return 1024;
    return 2048;
}

// The time stamp a packet is indexed and found again by; the same rule both
// times, or a packet would never match its own entry.
int64_t timestampOf(const AVPacket& packet)
{
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

juce::uint32 readLittleEndian32(const uint8_t* bytes)
{
    return juce::uint32(bytes[0]) | (juce::uint32(bytes[1]) << 8) | (juce::uint32(bytes[2]) << 16) |
           (juce::uint32(bytes[3]) << 24);
}

// One packet of the audio stream as the open pass saw it. `position` and
// `timestamp` identify the packet again after a seek; `rawStart` counts
// decoded samples before any trimming.
struct PacketEntry
{
    int64_t position = -1;
    int64_t timestamp = AV_NOPTS_VALUE;
    juce::int64 rawStart = 0;
    int rawCount = 0;
    int size = 0;
    uint8_t head[4] = {}; // its first bytes: an MP3 frame's header
    bool damaged = false; // the decoder reported damage in it
};

// How a packet read after a seek is found in the index: by byte position
// (MP3: libavformat makes its time stamps up while reading), by time stamp
// (ASF: several packets share one byte position), or, when neither is unique,
// only by reading from the start.
enum class PacketKey
{
    position,
    timestamp,
    sequence
};

} // namespace

struct FfmpegStreamDecoder::Impl
{
    ffmpeg::InputSource source;
    // Declared before the format context, which reads through it, so it is freed after it.
    ffmpeg::IoContextPtr io;
    ffmpeg::FormatContextPtr format;
    ffmpeg::CodecContextPtr codec;
    ffmpeg::ResamplerPtr converter;
    int converterFormat = AV_SAMPLE_FMT_NONE;
    ffmpeg::PacketPtr packet{ffmpeg::av().av_packet_alloc()};
    ffmpeg::FramePtr frame{ffmpeg::av().av_frame_alloc()};

    int streamIndex = -1;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int numChannels = 0;

    std::vector<PacketEntry> packets;
    PacketKey key = PacketKey::sequence;
    juce::int64 rawTotal = 0;
    // Output sample t is decoded sample t + rawOffset.
    juce::int64 rawOffset = 0;
    juce::int64 length = 0;
    // Samples that can really be read: `length` until a packet the index
    // holds could not be read again (the file shrank under the reader).
    juce::int64 readableLength = 0;
    // Why the file seems to end before its header says; empty when it does not.
    juce::String truncationReason;
    // The trimming the frames asked for while the index was built.
    juce::int64 skipAtStart = 0;
    juce::int64 discardAtEnd = 0;

    // Raw output of the packet decoded last, planar.
    juce::AudioBuffer<float> decoded;
    int decodedCount = 0;
    // The decoded samples [bufferStart, bufferEnd) held in `decoded`, once trusted.
    juce::int64 bufferStart = 0;
    juce::int64 bufferEnd = 0;
    // Index of the packet the demuxer delivers next, -1 right after a seek.
    int nextPacket = -1;
    // Packets before this one were decoded too soon after a seek to be exact.
    int trustedFrom = 0;
    bool fedSinceDecoderOpened = false;
    // The last packet asked for did not come: the stream ended or failed there.
    bool streamEnded = false;

    //==============================================================================
    bool openDemuxer(bool firstTime)
    {
        format.reset();
        io.reset();
        if (!source.stream->setPosition(source.start))
            return false;

        io = ffmpeg::createInputContext(source);
        if (io == nullptr)
            return false;

        AVFormatContext* context = ffmpeg::av().avformat_alloc_context();
        if (context == nullptr)
            return false;
        context->pb = io.get();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (ffmpeg::av().avformat_open_input(&context, nullptr, nullptr, nullptr) < 0)
            return false; // the context is freed on failure
        format.reset(context);

        if (!isAcceptedContainer(context->iformat->name))
            return false;
        if (ffmpeg::av().avformat_find_stream_info(context, nullptr) < 0)
            return false;

        if (firstTime)
            streamIndex =
                ffmpeg::av().av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (streamIndex < 0 || streamIndex >= int(context->nb_streams))
            return false;

        const AVCodecParameters* parameters = context->streams[streamIndex]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || !isAcceptedCodec(parameters->codec_id))
            return false;
        if (!firstTime && parameters->codec_id != codecId)
            return false;
        codecId = parameters->codec_id;

        for (unsigned int i = 0; i < context->nb_streams; ++i)
            if (int(i) != streamIndex)
                context->streams[i]->discard = AVDISCARD_ALL;
        nextPacket = 0;
        return true;
    }

    // Every seek gets a fresh decoder, so nothing of the old position lingers.
    bool openDecoder()
    {
        codec.reset();
        converter.reset();
        converterFormat = AV_SAMPLE_FMT_NONE;
        fedSinceDecoderOpened = false;

        // A demuxer that could not be reopened (the file changed or vanished
        // under the reader) leaves nothing to decode from.
        if (format == nullptr)
            return false;
        const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
        const AVCodec* decoder = ffmpeg::av().avcodec_find_decoder(parameters->codec_id);
        if (decoder == nullptr)
            return false;
        codec.reset(ffmpeg::av().avcodec_alloc_context3(decoder));
        if (codec == nullptr ||
            ffmpeg::av().avcodec_parameters_to_context(codec.get(), parameters) < 0)
            return false;
        // The trimming is done here, from the index, so that a packet decodes
        // to the same samples however it was reached.
        codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
        codec->thread_count = 1;
        return ffmpeg::av().avcodec_open2(codec.get(), decoder, nullptr) >= 0;
    }

    bool readNextPacket()
    {
        for (;;)
        {
            ffmpeg::av().av_packet_unref(packet.get());
            if (ffmpeg::av().av_read_frame(format.get(), packet.get()) < 0)
                return false;
            if (packet->stream_index == streamIndex)
                return true;
        }
    }

    //==============================================================================
    void ensureDecodedCapacity(int samples)
    {
        if (samples > decoded.getNumSamples())
            decoded.setSize(numChannels, juce::jmax(samples, 2 * decoded.getNumSamples()), true,
                            false, true);
    }

    // Appends the frame to `decoded` as planar float; false for a frame that
    // does not fit the stream (another rate or channel count).
    bool appendFrame(const AVFrame& source)
    {
        if (source.sample_rate != sampleRate || source.ch_layout.nb_channels != numChannels ||
            source.nb_samples <= 0)
            return source.nb_samples == 0;

        const int count = source.nb_samples;
        ensureDecodedCapacity(decodedCount + count);

        if (source.format == AV_SAMPLE_FMT_FLTP)
        {
            for (int c = 0; c < numChannels; ++c)
                std::memcpy(decoded.getWritePointer(c, decodedCount), source.extended_data[c],
                            size_t(count) * sizeof(float));
        }
        else if (source.format == AV_SAMPLE_FMT_FLT)
        {
            const auto* interleaved = reinterpret_cast<const float*>(source.extended_data[0]);
            for (int c = 0; c < numChannels; ++c)
            {
                float* out = decoded.getWritePointer(c, decodedCount);
                for (int i = 0; i < count; ++i)
                    out[i] = interleaved[i * numChannels + c];
            }
        }
        else
        {
            if (converter == nullptr || converterFormat != source.format)
            {
                SwrContext* context = nullptr;
                AVChannelLayout layout = source.ch_layout;
                if (ffmpeg::av().swr_alloc_set_opts2(
                        &context, &layout, AV_SAMPLE_FMT_FLTP, sampleRate, &layout,
                        AVSampleFormat(source.format), sampleRate, 0, nullptr) < 0)
                    return false;
                converter.reset(context);
                converterFormat = AV_SAMPLE_FMT_NONE;
                if (ffmpeg::av().swr_init(context) < 0)
                    return false;
                converterFormat = source.format;
            }
            std::vector<uint8_t*> outputs(static_cast<size_t>(numChannels));
            for (int c = 0; c < numChannels; ++c)
                outputs[size_t(c)] =
                    reinterpret_cast<uint8_t*>(decoded.getWritePointer(c, decodedCount));
            const int converted =
                ffmpeg::av().swr_convert(converter.get(), outputs.data(), count,
                                         const_cast<const uint8_t**>(source.extended_data), count);
            if (converted != count)
                return false;
        }
        decodedCount += count;
        return true;
    }

    // What FFmpeg would cut from the decoded audio, handed out with the
    // frames because the decoder leaves the trimming to us: the encoder delay
    // of an MP3's LAME tag and the decoder's own delay at the start, the
    // encoder's padding at the end.
    void noteTrimming(const AVFrame& decodedFrame)
    {
        const AVFrameSideData* trimming =
            ffmpeg::av().av_frame_get_side_data(&decodedFrame, AV_FRAME_DATA_SKIP_SAMPLES);
        if (trimming != nullptr && trimming->size >= 8)
        {
            skipAtStart += readLittleEndian32(trimming->data);
            discardAtEnd += readLittleEndian32(trimming->data + 4);
        }
    }

    // Decodes one packet (or, with nullptr, drains the decoder) and appends
    // its output to `decoded`; false when the decoder reported damage.
    bool decodePacket(const AVPacket* input)
    {
        bool intact = ffmpeg::av().avcodec_send_packet(codec.get(), input) >= 0;
        for (;;)
        {
            const int result = ffmpeg::av().avcodec_receive_frame(codec.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                break;
            if (result < 0)
            {
                intact = false;
                break;
            }
            intact = appendFrame(*frame) && intact;
            noteTrimming(*frame);
            ffmpeg::av().av_frame_unref(frame.get());
        }
        return intact;
    }

    //==============================================================================
    // Reads and decodes the whole stream once, recording every packet.
    bool buildIndex()
    {
        // Read before the demuxer takes the stream: it must find the stream
        // where it left it.
        const std::optional<juce::int64> announcedAsfSize =
            readAnnouncedAsfFileSize(*source.stream, source.start);
        if (packet == nullptr || frame == nullptr || !openDemuxer(true) || !openDecoder())
            return false;
        sampleRate = codec->sample_rate;
        numChannels = codec->ch_layout.nb_channels;
        if (sampleRate <= 0 || numChannels <= 0)
            return false;

        skipAtStart = 0;
        discardAtEnd = 0;
        while (readNextPacket())
        {
            PacketEntry entry;
            entry.position = packet->pos;
            entry.timestamp = timestampOf(*packet);
            entry.rawStart = rawTotal;
            entry.size = packet->size;
            if (packet->size >= 4)
                std::memcpy(entry.head, packet->data, 4);

            decodedCount = 0;
            entry.damaged = !decodePacket(packet.get());
            entry.rawCount = decodedCount;
            rawTotal += decodedCount;
            packets.push_back(entry);
        }
        decodedCount = 0;
        decodePacket(nullptr);
        if (!packets.empty())
            packets.back().rawCount += decodedCount;
        rawTotal += decodedCount;

        dropTrailingData();
        const auto packetCount = juce::int64(packets.size());
        const auto damagedPackets =
            std::count_if(packets.begin(), packets.end(), [](const auto& e) { return e.damaged; });
        if (packetCount == 0 || damagedPackets * 100 > packetCount * maxDamagedPacketsPercent)
            return false;

        rawOffset = skipAtStart;
        const AVDictionaryEntry* encoder =
            ffmpeg::av().av_dict_get(format->metadata, "encoder", nullptr, 0);
        if (encoder != nullptr && juce::String(encoder->value).startsWith("Lavf"))
            rawOffset =
                std::max(juce::int64(0), rawOffset - lavfWmaLeadingFrame(codecId, sampleRate));
        length = rawTotal - discardAtEnd - rawOffset;
        if (length <= 0)
            return false;

        key = chooseKey();
        nextPacket = int(packets.size()); // the demuxer stands at the end
        readableLength = length;
        truncationReason = findTruncation(announcedAsfSize);
        if (truncationReason.isEmpty())
            truncationReason = findDamage(std::strcmp(format->iformat->name, "mp3") != 0);
        return true;
    }

    // A file cut short decodes as a shorter file that looks complete; only
    // what its header announced tells the two apart. Only announcements that
    // valid files keep exactly are used, so a whole file is never called cut.
    juce::String findTruncation(std::optional<juce::int64> announcedAsfSize) const
    {
        if (announcedAsfSize)
        {
            const juce::int64 total = source.stream->getTotalLength() - source.start;
            if (*announcedAsfSize > total)
                return "Truncated: the WMA header announces " + juce::String(*announcedAsfSize) +
                       " bytes but the file holds only " + juce::String(total) + ".";
            return {};
        }

        if (std::strcmp(format->iformat->name, "mp3") != 0)
            return {};
        if (juce::String counted = compareFrameCount(); counted.isNotEmpty())
            return counted;

        // Without a count, a file cut at a random byte still ends inside a
        // frame, whose remainder comes as the last packet.
        const PacketEntry& last = packets.back();
        const int frameBytes = last.size >= 4 ? mpegAudioFrameBytes(last.head) : 0;
        if (frameBytes > last.size)
            return "Truncated: the last MP3 frame holds only " + juce::String(last.size) +
                   " of its " + juce::String(frameBytes) + " bytes.";
        return {};
    }

    // Packets after the audio's last run of intact ones, where damaged
    // packets outnumber intact ones, are data that follows the audio (a tag
    // or anything appended); they are dropped, so that they neither refuse
    // the file nor add noise to its end.
    void dropTrailingData()
    {
        int run = 0;
        auto end = packets.size();
        while (end > 0 && run < closingIntactRun)
            run = packets[--end].damaged ? 0 : run + 1;
        if (run < closingIntactRun)
            return; // no run that long: nothing here is audio for sure
        end += size_t(closingIntactRun);
        const auto damaged = std::count_if(packets.begin() + std::ptrdiff_t(end), packets.end(),
                                           [](const auto& e) { return e.damaged; });
        const auto intact = std::ptrdiff_t(packets.size() - end) - damaged;
        if (damaged <= intact)
            return;
        packets.resize(end);
        rawTotal = packets.back().rawStart + packets.back().rawCount;
    }

    // Audio lost to damage inside the file, which decodes as a shorter file
    // that looks whole: an empty reason when none is lost, or too little to say.
    juce::String findDamage(bool isAsf) const
    {
        const double seconds = double(length) / double(sampleRate);
        const auto worthSaying = [seconds](double lost)
        { return lost > lostSecondsToSay && lost > lostShareToSay * (seconds + lost); };
        const auto text = [](double value) { return juce::String(value, 1); };

        if (isAsf)
        {
            // The header's play duration, less its preroll, is the length the
            // writer encoded (FFmpeg takes it only from a header whose file
            // size matches the file's).
            const AVStream* stream = format->streams[streamIndex];
            if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 ||
                stream->time_base.num <= 0 || stream->time_base.den <= 0)
                return {};
            const double announced = double(stream->duration) * double(stream->time_base.num) /
                                     double(stream->time_base.den);
            if (!worthSaying(announced - seconds))
                return {};
            return "Damaged: the WMA header announces " + text(announced) +
                   " s of audio, but only " + text(seconds) + " s of it could be decoded.";
        }

        // An MP3 frame that cannot be decoded gives nothing; the bytes of
        // such frames, at the rate the intact ones play, tell what is missing.
        juce::int64 damagedBytes = 0;
        juce::int64 intactBytes = 0;
        for (const auto& entry : packets)
            (entry.damaged ? damagedBytes : intactBytes) += entry.size;
        if (damagedBytes == 0 || intactBytes == 0)
            return {};
        const double lost = seconds * double(damagedBytes) / double(intactBytes);
        if (!worthSaying(lost))
            return {};
        return "Damaged: " + juce::String(damagedBytes) +
               " bytes inside the MP3 stream could not be decoded, about " + text(lost) +
               " s of audio; only " + text(seconds) + " s of it could be.";
    }

    juce::String compareFrameCount() const
    {
        // An MP3's Xing, Info or VBRI tag counts its frames, and FFmpeg then
        // takes the stream's duration from that count instead of estimating it
        // from the bit rate (it drops a count that cannot be right, as in
        // files joined together).
        const AVStream* stream = format->streams[streamIndex];
        const int frameSize = codec->frame_size;
        if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM ||
            stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 ||
            stream->time_base.num <= 0 || stream->time_base.den <= 0 || frameSize <= 0)
            return {};
        const double announcedSamples = double(stream->duration) * double(stream->time_base.num) /
                                        double(stream->time_base.den) * double(sampleRate);
        const auto announcedFrames = juce::int64(std::llround(announcedSamples / frameSize));
        const auto presentFrames = juce::int64(packets.size());
        if (presentFrames + frameCountSlack >= announcedFrames)
            return {};
        return "Truncated: the MP3 header announces " + juce::String(announcedFrames) +
               " frames but the file holds only " + juce::String(presentFrames) + ".";
    }

    PacketKey chooseKey() const
    {
        const auto increasing = [this](auto field, int64_t invalid)
        {
            for (size_t i = 0; i < packets.size(); ++i)
                if (packets[i].*field == invalid ||
                    (i > 0 && packets[i].*field <= packets[i - 1].*field))
                    return false;
            return true;
        };
        if (increasing(&PacketEntry::position, int64_t(-1)))
            return PacketKey::position;
        if (increasing(&PacketEntry::timestamp, int64_t(AV_NOPTS_VALUE)))
            return PacketKey::timestamp;
        return PacketKey::sequence;
    }

    //==============================================================================
    // The index of the packet read last, or -1 when it is not the one expected.
    int identifyPacket() const
    {
        const auto matches = [this](const PacketEntry& entry)
        {
            switch (key)
            {
            case PacketKey::position:
                return entry.position == packet->pos;
            case PacketKey::timestamp:
                return entry.timestamp == timestampOf(*packet);
            case PacketKey::sequence:
                return entry.size == packet->size;
            }
            return false;
        };

        if (nextPacket >= 0)
            return nextPacket < int(packets.size()) && matches(packets[size_t(nextPacket)])
                       ? nextPacket
                       : -1;

        std::vector<PacketEntry>::const_iterator found = packets.end();
        if (key == PacketKey::position)
            found =
                std::lower_bound(packets.begin(), packets.end(), packet->pos,
                                 [](const PacketEntry& e, int64_t v) { return e.position < v; });
        else if (key == PacketKey::timestamp)
        {
            found =
                std::lower_bound(packets.begin(), packets.end(), timestampOf(*packet),
                                 [](const PacketEntry& e, int64_t v) { return e.timestamp < v; });
        }
        return found != packets.end() && matches(*found) ? int(found - packets.begin()) : -1;
    }

    // The first packet whose output can be trusted when decoding begins at `first`.
    int prerollEnd(int first) const
    {
        int end = first;
        int bytes = 0;
        while (end < int(packets.size()) &&
               (end - first < minPrerollPackets || bytes < minPrerollBytes))
            bytes += packets[size_t(end++)].size;
        return end;
    }

    // Where to begin decoding so that `target` comes out exact.
    int prerollStart(int target) const
    {
        int start = target;
        int bytes = 0;
        while (start > 0 && (target - start < minPrerollPackets || bytes < minPrerollBytes))
            bytes += packets[size_t(--start)].size;
        return start;
    }

    int packetContaining(juce::int64 rawPosition) const
    {
        const auto found = std::partition_point(packets.begin(), packets.end(),
                                                [rawPosition](const auto& e)
                                                { return e.rawStart + e.rawCount <= rawPosition; });
        return int(found - packets.begin());
    }

    // Decodes the next packet of the stream; it is kept when it can be trusted.
    bool decodeNextPacket()
    {
        streamEnded = !readNextPacket();
        if (streamEnded)
            return false;
        const int index = identifyPacket();
        if (index < 0)
            return false;
        if (!fedSinceDecoderOpened)
        {
            // A decoder that starts at the first packet is in the same state as
            // when the index was built.
            trustedFrom = index == 0 ? 0 : prerollEnd(index);
            fedSinceDecoderOpened = true;
        }

        decodedCount = 0;
        decodePacket(packet.get());
        const auto& entry = packets[size_t(index)];
        if (index + 1 == int(packets.size()))
            decodePacket(nullptr);
        nextPacket = index + 1;

        if (index < trustedFrom)
        {
            bufferStart = bufferEnd = 0;
            return true;
        }
        // A damaged packet decodes to silence of its indexed length, so what
        // follows it stays in place.
        ensureDecodedCapacity(entry.rawCount);
        for (int c = 0; c < numChannels; ++c)
            if (decodedCount < entry.rawCount)
                decoded.clear(c, decodedCount, entry.rawCount - decodedCount);
        bufferStart = entry.rawStart;
        bufferEnd = entry.rawStart + entry.rawCount;
        return true;
    }

    bool seekBefore(int target)
    {
        const int start = prerollStart(target);
        if (!openDecoder())
            return false;
        bufferStart = bufferEnd = 0;
        nextPacket = -1;

        const PacketEntry& entry = packets[size_t(start)];
        const int result = key == PacketKey::position
                               ? ffmpeg::av().av_seek_frame(format.get(), streamIndex,
                                                            entry.position, AVSEEK_FLAG_BYTE)
                               : ffmpeg::av().av_seek_frame(format.get(), streamIndex,
                                                            entry.timestamp, AVSEEK_FLAG_BACKWARD);
        // A demuxer that lands after the preroll's start leaves the target untrusted.
        return result >= 0 && decodeNextPacket() && trustedFrom <= target;
    }

    bool restartFromBeginning()
    {
        bufferStart = bufferEnd = 0;
        return openDemuxer(false) && openDecoder();
    }

    // Makes `decoded` hold the raw sample `rawPosition`.
    bool bringIntoBuffer(juce::int64 rawPosition)
    {
        if (rawPosition >= bufferStart && rawPosition < bufferEnd)
            return true;
        const int target = packetContaining(rawPosition);
        if (target >= int(packets.size()))
            return false;

        // First the cheap way: on from where the decoder stands, or a seek.
        // Should that fail (a demuxer that lands too late, a packet that is
        // not the one expected), decoding from the very start always works,
        // unless the stream itself ended early: then nothing would come of it.
        streamEnded = false;
        for (int attempt = 0; attempt < 2 && !streamEnded; ++attempt)
        {
            // Without a key to seek by, any distance ahead is worth decoding through.
            const bool ahead = nextPacket >= 0 && target >= nextPacket && target >= trustedFrom;
            const bool withinReach =
                ahead && (key == PacketKey::sequence || target - nextPacket <= forwardDecodeLimit);
            bool ready = true;
            if (attempt == 1 || (!withinReach && key == PacketKey::sequence))
                ready = restartFromBeginning();
            else if (!withinReach)
                ready = seekBefore(target);

            while (ready && nextPacket >= 0 && nextPacket <= target && decodeNextPacket())
            {
            }
            if (rawPosition >= bufferStart && rawPosition < bufferEnd)
                return true;
        }
        // The file no longer holds what the index found there (it shrank or
        // changed under the reader). Everything from this packet on reads as
        // silence without another try: trying again on every read would
        // decode the file from its start each time.
        const int lost = nextPacket >= 0 && nextPacket <= target ? nextPacket : target;
        readableLength = std::min(
            readableLength, std::max(juce::int64(0), packets[size_t(lost)].rawStart - rawOffset));
        nextPacket = -1; // forces a seek next time
        return false;
    }

    bool read(float* const* dest, int numDest, int destOffset, juce::int64 startSample,
              int numSamples)
    {
        const auto clear = [dest, numDest, destOffset](int offset, int count)
        {
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::fill_n(dest[c] + destOffset + offset, count, 0.0f);
        };

        bool intact = true;
        int done = 0;
        while (done < numSamples)
        {
            const juce::int64 t = startSample + done;
            const juce::int64 wanted = numSamples - done;
            if (t < 0)
            {
                const int n = int(std::min(wanted, -t));
                clear(done, n);
                done += n;
                continue;
            }
            if (t >= length)
            {
                clear(done, int(wanted));
                break;
            }
            if (t >= readableLength)
            {
                // Lost when the file shrank: silence, and the read says so.
                clear(done, int(std::min(wanted, length - t)));
                done += int(std::min(wanted, length - t));
                intact = false;
                continue;
            }

            const juce::int64 raw = t + rawOffset;
            const juce::int64 untilEnd = readableLength - t;
            if (!bringIntoBuffer(raw))
            {
                intact = false;
                // A stream that ended here is silence from the check above on.
                if (t < readableLength)
                {
                    const int n = int(std::min(wanted, readableLength - t));
                    clear(done, n);
                    done += n;
                }
                continue;
            }

            const int n = int(std::min({wanted, bufferEnd - raw, untilEnd}));
            const int from = int(raw - bufferStart);
            for (int c = 0; c < numDest; ++c)
            {
                if (dest[c] == nullptr)
                    continue;
                if (c < numChannels)
                    std::memcpy(dest[c] + destOffset + done, decoded.getReadPointer(c, from),
                                size_t(n) * sizeof(float));
                else
                    std::fill_n(dest[c] + destOffset + done, n, 0.0f);
            }
            done += n;
        }
        return intact;
    }
};

//==============================================================================
std::unique_ptr<FfmpegStreamDecoder> FfmpegStreamDecoder::open(juce::InputStream& input)
{
    if (ffmpeg::library() == nullptr)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->source.stream = &input;
    impl->source.start = input.getPosition();
    if (!impl->buildIndex())
        return nullptr;
    return std::unique_ptr<FfmpegStreamDecoder>(new FfmpegStreamDecoder(std::move(impl)));
}

FfmpegStreamDecoder::FfmpegStreamDecoder(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

FfmpegStreamDecoder::~FfmpegStreamDecoder() = default;

juce::int64 FfmpegStreamDecoder::getLengthInSamples() const noexcept
{
    return impl->length;
}

juce::int64 FfmpegStreamDecoder::getReadableLength() const noexcept
{
    return impl->readableLength;
}

const juce::String& FfmpegStreamDecoder::getTruncationReason() const noexcept
{
    return impl->truncationReason;
}

double FfmpegStreamDecoder::getSampleRate() const noexcept
{
    return impl->sampleRate;
}

int FfmpegStreamDecoder::getNumChannels() const noexcept
{
    return impl->numChannels;
}

bool FfmpegStreamDecoder::read(float* const* destChannels, int numDestChannels, int destOffset,
                               juce::int64 startSample, int numSamples)
{
    return impl->read(destChannels, numDestChannels, destOffset, startSample, numSamples);
}
