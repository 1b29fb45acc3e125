#pragma once

// Whole sounds in memory, for tests that look at every sample. The program
// itself only streams (AudioStream), so this lives with the tests.

#include "platform/system/AudioStream.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>

namespace corvane::test {

// Interleaved signed 16-bit samples in the stream's own rate, one or two
// channels.
struct DecodedAudio {
    QByteArray pcm;
    int sampleRate = 0;
    int channels = 0;

    qint64 frames() const { return channels > 0 ? pcm.size() / (2 * channels) : 0; }
    double duration() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// The samples, or the stream's German reason why there are none. A fault
// after some audio keeps what decoded cleanly, as the player plays it.
struct DecodeResult {
    std::optional<DecodedAudio> audio;
    QString error;
};

inline DecodeResult readWhole(std::unique_ptr<AudioStream> stream, const QString& openError) {
    DecodeResult result;
    if (!stream) {
        result.error = openError;
        return result;
    }
    DecodedAudio audio;
    const AudioStream::Format format = stream->outputFormat();
    audio.sampleRate = format.sampleRate;
    audio.channels = format.channels;
    const qint64 frameBytes = 2 * qint64(format.channels);
    constexpr qint64 kChunkFrames = 16384;
    for (;;) {
        const qint64 old = audio.pcm.size();
        audio.pcm.resize(old + kChunkFrames * frameBytes);
        const qint64 got = stream->read(reinterpret_cast<qint16*>(audio.pcm.data() + old), kChunkFrames);
        audio.pcm.resize(old + std::max<qint64>(got, 0) * frameBytes);
        if (got < 0 && audio.pcm.isEmpty()) {
            result.error = stream->error();
            return result;
        }
        if (got <= 0) break;
    }
    result.audio = std::move(audio);
    return result;
}

inline DecodeResult decodeAudioFile(const QString& path) {
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openFile(path, &error);
    return readWhole(std::move(stream), error);
}

// `typeHint`: a demuxer name such as "wav"; nullptr detects.
inline DecodeResult decodeAudioData(const QByteArray& bytes, const char* typeHint = nullptr) {
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openData(bytes, typeHint, &error);
    return readWhole(std::move(stream), error);
}

}  // namespace corvane::test
