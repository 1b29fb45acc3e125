#include "platform/system/AudioDecoder.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/AudioStream.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

DecodeResult failed(const QString& why) {
    DecodeResult r;
    r.error = why;
    return r;
}

// Reads the whole stream into memory. A fault after some audio is a cut-off
// file: keep what decoded cleanly. Before any audio it is a broken file.
DecodeResult readWhole(std::unique_ptr<AudioStream> stream, const QString& openError) {
    if (!stream) return failed(openError);
    DecodedAudio audio;
    const AudioStream::Format format = stream->outputFormat();
    audio.sampleRate = format.sampleRate;
    audio.channels = format.channels;
    const qint64 frameBytes = 2 * qint64(format.channels);
    constexpr qint64 kChunkFrames = 16384;
    for (;;) {
        const qint64 old = audio.pcm.size();
        if (old > kMaxDecodedPcmBytes) return failed(tr("Die Audiodatei ist zu lang."));
        audio.pcm.resize(old + kChunkFrames * frameBytes);
        const qint64 got = stream->read(reinterpret_cast<qint16*>(audio.pcm.data() + old), kChunkFrames);
        audio.pcm.resize(old + std::max<qint64>(got, 0) * frameBytes);
        if (got < 0 && audio.pcm.isEmpty()) return failed(stream->error());
        if (got <= 0) break;
    }
    if (audio.pcm.size() > kMaxDecodedPcmBytes) return failed(tr("Die Audiodatei ist zu lang."));
    DecodeResult result;
    result.audio = std::move(audio);
    return result;
}

std::uint32_t le32(const char* p) {
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
           std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}
std::uint16_t le16(const char* p) { return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8); }

// A 16-bit PCM WAVE with one or two channels in memory is already what we
// keep; read it directly, without FFmpeg's scan of the payload for hidden
// compressed streams. Anything less plain is left to FFmpeg.
std::optional<DecodedAudio> readPlainWave(const QByteArray& bytes) {
    const char* p = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return std::nullopt;
    qint64 at = 12;
    bool haveFormat = false;
    DecodedAudio audio;
    while (at + 8 <= size) {
        const qint64 chunk = le32(p + at + 4);
        const qint64 body = at + 8;
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (chunk < 16 || body + 16 > size) return std::nullopt;
            const std::uint16_t format = le16(p + body);
            const std::uint16_t channels = le16(p + body + 2);
            const std::uint32_t rate = le32(p + body + 4);
            const std::uint16_t blockAlign = le16(p + body + 12);
            const std::uint16_t bits = le16(p + body + 14);
            if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 || rate > 768000 ||
                blockAlign != 2 * channels)
                return std::nullopt;
            audio.channels = channels;
            audio.sampleRate = int(rate);
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            const qint64 frameBytes = 2 * audio.channels;
            // A cut-off file keeps the samples it has.
            const qint64 available = std::min<qint64>(chunk, size - body);
            const qint64 usable = std::min<qint64>(available - available % frameBytes, kMaxDecodedPcmBytes);
            audio.pcm = bytes.mid(body, usable);
            return audio;
        }
        at = body + chunk + (chunk & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

}  // namespace

DecodeResult decodeAudioFile(const QString& path) {
    const QFileInfo info(path);
    // Never read: more than this whole-file decoding would ever keep.
    if (info.isFile() && info.size() > kMaxSoundFileBytes)
        return failed(describeTooLarge(info.size(), kMaxSoundFileBytes) + u'.');
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openFile(path, &error);
    return readWhole(std::move(stream), error);
}

std::optional<QString> probeAudioFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxSoundFileBytes)
        return describeTooLarge(info.size(), kMaxSoundFileBytes) + u'.';
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openFile(path, &error);
    if (!stream) return error;
    // A few thousand frames tell whether the stream decodes; a plain PCM
    // file is only checked by its header at open, so its first samples are
    // read here too. Bounded work whatever the file's length.
    constexpr qint64 kProbeFrames = 4096;
    std::vector<qint16> buffer(std::size_t(kProbeFrames) * 8);
    const qint64 got = stream->read(buffer.data(), kProbeFrames);
    if (got < 0) return stream->error();
    if (got == 0) return tr("Die Datei enthält keine Audiodaten.");
    return std::nullopt;
}

std::optional<QString> soundRefusal(const QString& path, const QString& shownName) {
    const std::optional<QString> why = probeAudioFile(path);
    if (!why) return std::nullopt;
    return tr("„%1“ ist keine lesbare Audiodatei (%2)").arg(shownName, asClause(*why));
}

DecodeResult decodeAudioData(const QByteArray& bytes, const char* typeHint) {
    if (std::optional<DecodedAudio> plain = readPlainWave(bytes)) {
        DecodeResult r;
        r.audio = std::move(plain);
        return r;
    }
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openData(bytes, typeHint, &error);
    return readWhole(std::move(stream), error);
}

const QStringList& decodableExtensions() {
    // Keep in step with kDemuxers in AudioStream.cpp: mov reads m4a, ogg reads oga and opus.
    static const QStringList extensions{
        QStringLiteral("mp3"), QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"),
        QStringLiteral("m4a"), QStringLiteral("caf"),  QStringLiteral("flac"), QStringLiteral("oga"),
        QStringLiteral("ogg"), QStringLiteral("opus"),
    };
    return extensions;
}

}  // namespace corvane
