/*
 * Writes a synthetic sound file by encoding generated samples through FFmpeg's own encoders and
 * muxers. A SoundRecipe gives the container, codec, rate, channel count, length and a function for
 * each sample. writeSound finds the encoder, picks a sample format it supports, opens the encoder
 * and output, then sends frames of samples, handing packets to the muxer after each frame, and
 * flushes before writing the trailer.
 */
#pragma once

// Long sound files made at run time with FFmpeg's own encoders, so no large
// fixture is ever committed. Header-only: the tests and the benchmarks both
// use it.

#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace corvane::test {

struct SoundRecipe {
    const char* container = "wav";  // a muxer name: "wav", "mp3"
    AVCodecID codec = AV_CODEC_ID_PCM_S16LE;
    int sampleRate = 8000;
    int channels = 1;
    double seconds = 1.0;
    int bitRate = 0;  // lossy codecs only
    // The sample of `frame` on `channel`, full scale ±32767.
    std::function<int16_t(int64_t frame, int channel)> sample = [](int64_t frame, int) {
        return int16_t(std::lround(8000.0 * std::sin(double(frame) * 0.0628)));
    };
};

// Writes the sound to `path`; false when FFmpeg cannot (e.g. no encoder).
inline bool writeSound(const QString& path, const SoundRecipe& recipe) {
    const AVCodec* codec = avcodec_find_encoder(recipe.codec);
    if (!codec) return false;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, recipe.container, nullptr) < 0) return false;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = false;
    // An immediately called lambda, so that every early return still reaches the shared cleanup
    // below.
    [&] {
        AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
        // The first of S16, S16P or FLTP in the encoder's own list wins; an encoder offering none
        // of them, or no list at all, makes writeSound return false.
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_FLTP) {
                sampleFormat = *f;
                break;
            }
        if (sampleFormat == AV_SAMPLE_FMT_NONE) return;
        enc->sample_fmt = sampleFormat;
        enc->sample_rate = recipe.sampleRate;
        av_channel_layout_default(&enc->ch_layout, recipe.channels);
        enc->time_base = AVRational{1, recipe.sampleRate};
        if (recipe.bitRate > 0) enc->bit_rate = recipe.bitRate;
        // Containers that keep codec headers globally need this flag set before avcodec_open2
        // opens the encoder.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc, codec, nullptr) < 0) return;
        AVStream* stream = avformat_new_stream(out, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, enc) < 0) return;
        stream->time_base = enc->time_base;
        if (avio_open(&out->pb, path.toLocal8Bit().constData(), AVIO_FLAG_WRITE) < 0) return;
        if (avformat_write_header(out, nullptr) < 0) return;

        // An encoder with a fixed frame size (frame_size > 0) gets exactly that many samples per
        // frame, except the last; one reporting 0 takes any count, here 4096.
        const int perFrame = enc->frame_size > 0 ? enc->frame_size : 4096;
        // For example, 1.5 s at 8000 Hz gives 12000 samples, sent as frames of 4096, 4096 and 3808
        // when perFrame is 4096.
        const auto total = int64_t(std::llround(recipe.seconds * recipe.sampleRate));
        auto drain = [&] {
            while (avcodec_receive_packet(enc, packet) == 0) {
                av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
                packet->stream_index = stream->index;
                if (av_interleaved_write_frame(out, packet) < 0) return false;
            }
            return true;
        };
        for (int64_t at = 0; at < total; at += perFrame) {
            frame->nb_samples = int(std::min<int64_t>(perFrame, total - at));
            frame->format = sampleFormat;
            frame->sample_rate = recipe.sampleRate;
            if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0) return;
            // The buffers are allocated again on each pass because av_frame_unref releases them,
            // and it clears format, rate and layout, so those are set again too.
            if (av_frame_get_buffer(frame, 0) < 0) return;
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < recipe.channels; ++c) {
                    const int16_t v = recipe.sample(at + i, c);
                    if (sampleFormat == AV_SAMPLE_FMT_S16)
                        reinterpret_cast<int16_t*>(frame->data[0])[i * recipe.channels + c] = v;
                    else if (sampleFormat == AV_SAMPLE_FMT_S16P)
                        reinterpret_cast<int16_t*>(frame->data[c])[i] = v;
                    else
                        reinterpret_cast<float*>(frame->data[c])[i] = float(v) / 32768.0f;
                }
            // pts counts samples, which matches the encoder's time base of 1/sampleRate.
            frame->pts = at;
            if (avcodec_send_frame(enc, frame) < 0) return;
            av_frame_unref(frame);
            if (!drain()) return;
        }
        // A null frame puts the encoder into draining, so this drain collects the packets it still
        // holds.
        avcodec_send_frame(enc, nullptr);
        if (!drain()) return;
        ok = av_write_trailer(out) >= 0;
    }();
    // pb is set only once avio_open has succeeded.
    if (out->pb) avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(out);
    return ok;
}

}  // namespace corvane::test
