#include "platform/system/AudioDecoder.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/AudioStream.h"

#include <QFileInfo>

#include <vector>

namespace corvane {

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
    std::vector<qint16> buffer(std::size_t(kProbeFrames) * 2);  // read() gives at most two channels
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
