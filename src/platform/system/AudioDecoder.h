#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// A whole sound as interleaved signed 16-bit samples, one or two channels.
struct DecodedAudio {
    QByteArray pcm;
    int sampleRate = 0;
    int channels = 0;

    qint64 frames() const { return channels > 0 ? pcm.size() / (2 * channels) : 0; }
    double duration() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// The decoded sound, or a German description of why there is none. A file
// that opens but holds no samples decodes to zero frames, not to an error:
// whoever plays it decides what an empty sound means.
struct DecodeResult {
    std::optional<DecodedAudio> audio;
    QString error;
};

// Decodes the whole file at once into memory, for checks and tools that need
// every sample; playing streams instead (AudioStream). Reads through
// AudioStream, so it accepts exactly what plays.
DecodeResult decodeAudioFile(const QString& path);
// Whether the file would play, told from its first frames only: none when
// it holds an audio stream that decodes, else a German sentence why not.
// Costs milliseconds whatever the file's length.
std::optional<QString> probeAudioFile(const QString& path);
// The same for a pick, as the user reads it: "„kaputt.mp3“ ist keine
// lesbare Audiodatei (…)", naming the file as it was picked (`shownName`).
std::optional<QString> soundRefusal(const QString& path, const QString& shownName);

// Same for bytes in memory; `typeHint` (a demuxer name such as "wav") skips
// format detection, nullptr detects.
DecodeResult decodeAudioData(const QByteArray& bytes, const char* typeHint = nullptr);

// The lower-case file extensions of what the demuxers we allow play, most
// common first: the one list behind the system sounds and the own-file
// dialog.
const QStringList& decodableExtensions();

// Upper bound on what decodeAudioFile and decodeAudioData keep in memory;
// longer sounds are refused by them rather than allowed to take the
// machine's memory (about 25 minutes of stereo 44.1 kHz). Playing streams and
// knows no such bound.
inline constexpr qint64 kMaxDecodedPcmBytes = qint64(256) * 1024 * 1024;

// Upper bound on the file itself: what a pick takes over as a sound at most,
// and what decodeAudioFile refuses before reading. A larger file is a film
// rather than an alarm sound.
inline constexpr qint64 kMaxSoundFileBytes = 2 * kMaxDecodedPcmBytes;

}  // namespace corvane
