#include "platform/system/AudioStream.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/DecodingThreads.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace corvane {
namespace {

// Demuxers of the containers we play. Anything else (playlists, concat,
// image or subtitle formats a crafted file might probe as) is refused, which
// also keeps any demuxer from opening further files or URLs.
constexpr const char* kDemuxers = "wav,aiff,caf,mp3,mov,ogg,flac";
constexpr int kIoBufferSize = 32 * 1024;
// So many packets in a row that decode to nothing is no sound any more.
constexpr int kMaxBadPacketsInARow = 64;
// AAC and similar codecs pad the last block; the container states the true
// length and FFmpeg leaves the tail to us. Only a short overshoot is cut, so
// a header that lies about the length can never eat real audio.
constexpr int64_t kMaxPaddingFrames = 4096;

void quietLibraries() {
    static std::once_flag once;
    // A damaged file would otherwise fill the terminal with decoder chatter;
    // what went wrong reaches the user through our own texts.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

QString outOfMemory() { return tr("Nicht genug Arbeitsspeicher."); }
QString unreadableFormat() { return tr("Unbekanntes oder beschädigtes Audioformat."); }
QString unsupported() { return tr("Dieses Audioformat wird nicht unterstützt."); }
QString damaged() { return tr("Die Audiodaten sind beschädigt."); }

// --- input sources behind a custom AVIOContext -----------------------------

struct Source {
    virtual ~Source() = default;
    virtual int read(uint8_t* buf, int size) = 0;
    virtual int64_t seek(int64_t offset, int whence) = 0;
};

int64_t seekTarget(int64_t pos, int64_t size, int64_t offset, int whence) {
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: return offset;
    case SEEK_CUR: return pos + offset;
    case SEEK_END: return size + offset;
    default: return -1;
    }
}

struct MemorySource final : Source {
    explicit MemorySource(QByteArray b) : bytes(std::move(b)) {}
    const QByteArray bytes;
    int64_t pos = 0;

    int read(uint8_t* buf, int size) override {
        const int64_t left = bytes.size() - pos;
        if (left <= 0) return AVERROR_EOF;
        const int n = int(std::min<int64_t>(left, size));
        std::memcpy(buf, bytes.constData() + pos, size_t(n));
        pos += n;
        return n;
    }
    int64_t seek(int64_t offset, int whence) override {
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return bytes.size();
        const int64_t target = seekTarget(pos, bytes.size(), offset, whence);
        if (target < 0 || target > bytes.size()) return AVERROR(EINVAL);
        pos = target;
        return pos;
    }
};

std::atomic<AudioStream::ReadHook> g_fileReadHook{nullptr};

struct FileSource final : Source {
    QFile file;

    int read(uint8_t* buf, int size) override {
        qint64 n = 0;
        {
            const decodingThreads::Rest rest;  // may hang on a network home
            if (const AudioStream::ReadHook hook = g_fileReadHook.load()) hook();
            n = file.read(reinterpret_cast<char*>(buf), size);
        }
        if (n < 0) return AVERROR(EIO);
        if (n == 0) return AVERROR_EOF;
        return int(n);
    }
    int64_t seek(int64_t offset, int whence) override {
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return file.size();
        const int64_t target = seekTarget(file.pos(), file.size(), offset, whence);
        if (target < 0 || !file.seek(target)) return AVERROR(EINVAL);
        return target;
    }
};

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The sample frames a RIFF WAVE's data chunk declares, or -1. FFmpeg forgets
// a declared length that runs past the end of the file, which is exactly
// what tells a cut-off file. 0 and 0xFFFFFFFF mean "unknown" (a WAVE written
// to a pipe). Leaves the source at its start.
int64_t declaredWaveFrames(Source& source) {
    int64_t frames = -1;
    uint8_t head[12];
    if (source.read(head, 12) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        int blockAlign = 0;
        for (int chunks = 0; chunks < 64; ++chunks) {
            uint8_t chunk[24];
            if (source.read(chunk, 8) != 8) break;
            const uint32_t size = le32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                if (size < 16 || source.read(chunk + 8, 16) != 16) break;
                blockAlign = chunk[8 + 12] | chunk[8 + 13] << 8;
                if (source.seek(int64_t(size) - 16 + (size & 1), SEEK_CUR) < 0) break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (blockAlign > 0 && size != 0 && size != 0xFFFFFFFFu) frames = int64_t(size) / blockAlign;
                break;
            } else if (source.seek(int64_t(size) + (size & 1), SEEK_CUR) < 0) {
                break;
            }
        }
    }
    source.seek(0, SEEK_SET);
    return frames;
}

int readPacket(void* opaque, uint8_t* buf, int size) { return static_cast<Source*>(opaque)->read(buf, size); }
int64_t seekSource(void* opaque, int64_t offset, int whence) {
    return static_cast<Source*>(opaque)->seek(offset, whence);
}

}  // namespace

// --- the decoding state -------------------------------------------------------

struct AudioStream::Impl {
    std::unique_ptr<Source> source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    bool formatOpened = false;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;

    // Per play, in frames of the source rate.
    int64_t statedFrames = -1;  // what the header promises; -1 unknown or only guessed
    int64_t waveFrames = -1;    // what a WAVE's data chunk declares
    int64_t decodedFrames = 0;
    int64_t trimmedFrames = 0;

    bool havePending = false;  // `frame` holds a decoded frame not yet converted
    bool demuxEnded = false;
    bool playEnded = false;
    bool failed = false;
    int badInARow = 0;
    QString error;

    Format sourceFormat;
    Format out;
    double primedSeconds = 0.0;
    bool anySound = false;  // the first play decoded at least one frame

    // The resampler's input as last set up: a chained Ogg stream may change
    // it midway.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};

    std::vector<qint16> converted;
    size_t convertedAt = 0;  // in samples

    ~Impl() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        if (formatOpened) avformat_close_input(&format);
        else avformat_free_context(format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
    }

    bool fail(const QString& why) {
        failed = true;
        error = why;
        return false;
    }

    bool open(const char* typeHint) {
        quietLibraries();
        if (!packet || !frame) return fail(outOfMemory());
        waveFrames = declaredWaveFrames(*source);
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (!buffer) return fail(outOfMemory());
        io = avio_alloc_context(buffer, kIoBufferSize, 0, source.get(), &readPacket, nullptr, &seekSource);
        if (!io) {
            av_free(buffer);
            return fail(outOfMemory());
        }
        format = avformat_alloc_context();
        if (!format) return fail(outOfMemory());
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->format_whitelist = av_strdup(kDemuxers);
        format->protocol_whitelist = av_strdup("none");
        const AVInputFormat* forced = typeHint ? av_find_input_format(typeHint) : nullptr;
        if (avformat_open_input(&format, nullptr, forced, nullptr) < 0) {
            format = nullptr;  // freed by FFmpeg on failure
            return fail(unreadableFormat());
        }
        formatOpened = true;
        if (!headerSaysAll() && avformat_find_stream_info(format, nullptr) < 0) return fail(unreadableFormat());

        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream == AVERROR_STREAM_NOT_FOUND) return fail(tr("Die Datei enthält keine Tonspur."));
        if (stream < 0 || !decoder) return fail(unsupported());
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;

        codec = avcodec_alloc_context3(decoder);
        if (!codec) return fail(outOfMemory());
        const AVStream* st = format->streams[stream];
        if (avcodec_parameters_to_context(codec, st->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            return fail(unsupported());

        readStatedLength(st);
        if (headerSaysAll() && statedFrames > 0) {
            // FFmpeg's WAVE reader scans its first packet for hidden
            // compressed streams, milliseconds that are better spent on the
            // player's own thread; the header already said what there is.
            anySound = true;
            sourceFormat = {st->codecpar->sample_rate, std::min(st->codecpar->ch_layout.nb_channels, 2)};
            return true;
        }
        // The first frame tells the true format and proves there is sound.
        const int got = decodeNextFrame();
        if (got < 0) return false;
        if (got > 0) {
            havePending = true;
            anySound = true;
            sourceFormat = {frame->sample_rate, std::min(frame->ch_layout.nb_channels, 2)};
            primedSeconds = double(frame->nb_samples) / frame->sample_rate;
        } else {
            if (badInARow > 0) return fail(damaged());
            sourceFormat = {std::max(1, codec->sample_rate), std::clamp(codec->ch_layout.nb_channels, 1, 2)};
        }
        return true;
    }

    // Plain PCM (WAVE, AIFF, CAF) states everything in its header; probing
    // its packets on top tells nothing new.
    bool headerSaysAll() const {
        if (format->nb_streams != 1) return false;
        const AVCodecParameters* p = format->streams[0]->codecpar;
        return p->codec_type == AVMEDIA_TYPE_AUDIO && av_get_exact_bits_per_sample(p->codec_id) > 0 &&
               p->sample_rate > 0 && p->ch_layout.nb_channels > 0;
    }

    void readStatedLength(const AVStream* st) {
        if (st->codecpar->sample_rate <= 0) return;
        const AVRational perSample{1, st->codecpar->sample_rate};
        // A length guessed from the bit rate proves nothing about an end.
        if (format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
                statedFrames = av_rescale_q(st->duration, st->time_base, perSample);
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                statedFrames = av_rescale_q(format->duration, AV_TIME_BASE_Q, perSample);
        }
        if (statedFrames <= 0 && waveFrames > 0 && std::strcmp(format->iformat->name, "wav") == 0)
            statedFrames = waveFrames;
    }

    double duration() const {
        if (!anySound) return 0.0;
        if (statedFrames > 0 && format->streams[stream]->codecpar->sample_rate > 0)
            return double(statedFrames) / format->streams[stream]->codecpar->sample_rate;
        return primedSeconds;
    }

    // 1: a frame is in `frame`; 0: the play is over; -1: a fault.
    int decodeNextFrame() {
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                if (frame->sample_rate <= 0 || frame->sample_rate > 768000 || frame->ch_layout.nb_channels <= 0) {
                    av_frame_unref(frame);
                    fail(damaged());
                    return -1;
                }
                badInARow = 0;
                return 1;
            }
            if (rc == AVERROR_EOF) return 0;
            if (rc != AVERROR(EAGAIN)) {
                if (++badInARow > kMaxBadPacketsInARow) {
                    fail(damaged());
                    return -1;
                }
                continue;
            }
            if (demuxEnded) return 0;
            rc = av_read_frame(format, packet);
            if (rc == AVERROR(EAGAIN)) continue;
            if (rc < 0) {
                if (rc != AVERROR_EOF && decodedFrames == 0 && !havePending) {
                    // Nothing decoded yet: a file that breaks off in its first bytes.
                    fail(damaged());
                    return -1;
                }
                if (rc != AVERROR_EOF) {
                    fail(tr("Die Datei kann nicht weiter gelesen werden."));
                    return -1;
                }
                demuxEnded = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) < 0 &&
                ++badInARow > kMaxBadPacketsInARow) {
                av_packet_unref(packet);
                fail(damaged());
                return -1;
            }
            av_packet_unref(packet);
        }
    }

    bool setUpResampler(const AVFrame* f) {
        const int inChannels = f->ch_layout.nb_channels;
        // A header that stated no rate: the first frame's own.
        if (out.sampleRate == 0) out = {f->sample_rate, std::min(inChannels, 2)};
        swr_free(&resampler);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, out.channels);
        AVChannelLayout in;
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, inChannels);
        else av_channel_layout_copy(&in, &f->ch_layout);
        int rc = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, out.sampleRate, &in,
                                           AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&outLayout);
        // A mono sound goes to both sides at its own loudness, not 3 dB down
        // as a centre speaker would.
        static const double kBothSides[2] = {1.0, 1.0};
        if (rc >= 0 && inChannels == 1 && out.channels == 2) rc = swr_set_matrix(resampler, kBothSides, 1);
        if (rc < 0 || swr_init(resampler) < 0) return fail(unsupported());
        inFormat = f->format;
        inRate = f->sample_rate;
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_copy(&inLayout, &f->ch_layout);
        return true;
    }

    bool appendConverted(const uint8_t* const* in, int inSamples) {
        const int room = swr_get_out_samples(resampler, inSamples);
        if (room < 0) return fail(damaged());
        if (room == 0) return true;
        // Only unread samples are kept; what was read is dropped first.
        converted.erase(converted.begin(), converted.begin() + std::ptrdiff_t(convertedAt));
        convertedAt = 0;
        const size_t old = converted.size();
        converted.resize(old + size_t(room) * size_t(out.channels));
        auto* dst = reinterpret_cast<uint8_t*>(converted.data() + old);
        const int got = swr_convert(resampler, &dst, room, const_cast<const uint8_t**>(in), inSamples);
        if (got < 0) {
            converted.resize(old);
            return fail(damaged());
        }
        converted.resize(old + size_t(got) * size_t(out.channels));
        return true;
    }

    bool convert(AVFrame* f) {
        int samples = f->nb_samples;
        if (statedFrames > 0 && decodedFrames + samples > statedFrames) {
            const int64_t over = std::min<int64_t>(decodedFrames + samples - statedFrames, samples);
            if (trimmedFrames + over <= kMaxPaddingFrames) {
                samples -= int(over);
                trimmedFrames += over;
            }
        }
        decodedFrames += f->nb_samples;
        if (!resampler || f->format != inFormat || f->sample_rate != inRate ||
            av_channel_layout_compare(&f->ch_layout, &inLayout) != 0) {
            if (!flushResampler() || !setUpResampler(f)) return false;
        }
        return samples <= 0 || appendConverted(f->extended_data, samples);
    }

    bool flushResampler() { return !resampler || appendConverted(nullptr, 0); }

    void endPlay() {
        playEnded = true;
        if (!flushResampler()) return;
        // Sound that stops well short of what the header promised was cut
        // off: what plays is not the whole sound the user chose.
        if (statedFrames > 0 && sourceFormat.sampleRate > 0) {
            const int64_t slack = std::max<int64_t>(sourceFormat.sampleRate / 2, statedFrames / 100);
            if (decodedFrames + slack < statedFrames) fail(tr("Die Datei ist unvollständig."));
        }
    }

    qint64 read(qint16* outSamples, qint64 frames) {
        qint64 produced = 0;
        while (produced < frames) {
            const size_t channels = size_t(std::max(1, out.channels));
            const size_t available = (converted.size() - convertedAt) / channels;
            if (available > 0) {
                const size_t n = size_t(std::min<qint64>(frames - produced, qint64(available)));
                std::memcpy(outSamples + produced * qint64(channels), converted.data() + convertedAt,
                            n * channels * sizeof(qint16));
                convertedAt += n * channels;
                produced += qint64(n);
                continue;
            }
            if (failed || playEnded) break;
            if (havePending) {
                havePending = false;
                const bool ok = convert(frame);
                av_frame_unref(frame);
                if (!ok) break;
                continue;
            }
            const int got = decodeNextFrame();
            if (got < 0) break;
            if (got == 0) {
                endPlay();
                continue;
            }
            const bool ok = convert(frame);
            av_frame_unref(frame);
            if (!ok) break;
        }
        if (produced == 0 && failed) return -1;
        return produced;
    }

    bool rewind() {
        if (failed) return false;
        const AVStream* st = format->streams[stream];
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        if (av_seek_frame(format, stream, start, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format, stream, INT64_MIN, start, start, 0) < 0)
            return fail(tr("Die Datei kann nicht von vorn abgespielt werden."));
        avcodec_flush_buffers(codec);
        if (havePending) av_frame_unref(frame);
        havePending = false;
        demuxEnded = playEnded = false;
        decodedFrames = trimmedFrames = 0;
        badInARow = 0;
        converted.clear();
        convertedAt = 0;
        // A fresh filter history: the last play's tail was flushed already.
        swr_free(&resampler);
        return true;
    }
};

// --- public face ----------------------------------------------------------------

AudioStream::AudioStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    // Until told otherwise, read() delivers the sound as it is.
    impl_->out = impl_->sourceFormat;
}
AudioStream::~AudioStream() = default;

std::unique_ptr<AudioStream> AudioStream::openFile(const QString& path, QString* error, int* fileError) {
    // A pipe or device named by a hostile settings file would block the open
    // or never end; only a regular file is a sound file.
    auto file = std::make_unique<FileSource>();
    int failure = 0;
    {
        const decodingThreads::Rest rest;  // may hang on a network home
        failure = openRegularFile(path, file->file);
    }
    if (fileError) *fileError = failure;
    if (failure) {
        *error = failure == kNotARegularFile ? describeFileError(kNotARegularFile) + u'.'
                                             : tr("Die Datei kann nicht geöffnet werden.");
        return nullptr;
    }
    if (file->file.size() == 0) {
        *error = tr("Die Datei ist leer.");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->source = std::move(file);
    if (!impl->open(nullptr)) {
        *error = impl->error;
        return nullptr;
    }
    return std::unique_ptr<AudioStream>(new AudioStream(std::move(impl)));
}

std::unique_ptr<AudioStream> AudioStream::openData(const QByteArray& bytes, const char* typeHint, QString* error) {
    if (bytes.isEmpty()) {
        *error = tr("Die Datei ist leer.");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->source = std::make_unique<MemorySource>(bytes);
    if (!impl->open(typeHint)) {
        *error = impl->error;
        return nullptr;
    }
    return std::unique_ptr<AudioStream>(new AudioStream(std::move(impl)));
}

double AudioStream::duration() const { return impl_->duration(); }

void AudioStream::setOutputFormat(Format format) {
    if (format.sampleRate == impl_->out.sampleRate && format.channels == impl_->out.channels) return;
    impl_->out = {std::max(1, format.sampleRate), std::clamp(format.channels, 1, 2)};
    // Samples already converted for the old format would play wrongly.
    impl_->converted.clear();
    impl_->convertedAt = 0;
    swr_free(&impl_->resampler);
}

AudioStream::Format AudioStream::outputFormat() const { return impl_->out; }

qint64 AudioStream::read(qint16* out, qint64 frames) { return impl_->read(out, frames); }

bool AudioStream::rewind() { return impl_->rewind(); }
void AudioStream::setFileReadHook(ReadHook hook) { g_fileReadHook.store(hook); }
const QString& AudioStream::error() const { return impl_->error; }

}  // namespace corvane
