#include "platform/system/ImageFile.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/HeifImage.h"

#include <QFile>
#include <QImageReader>
#include <cerrno>

namespace corvane {
namespace {

QString unknownFormat() { return tr("Unbekanntes oder beschädigtes Bildformat."); }
QString damagedPixels() { return tr("Die Bilddaten sind beschädigt."); }
QString tooManyPixels(QSize size) {
    return tr("Das Bild ist mit %1 × %2 Pixeln zu groß.").arg(size.width()).arg(size.height());
}

// `wholeDecoded`: the reader cannot decode a smaller picture than the file
// holds, so it allocates all of it, which Qt refuses beyond its limit.
bool withinPixelBound(QSize size, bool wholeDecoded) {
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxImagePixels) return false;
    const int limitMB = QImageReader::allocationLimit();
    return !wholeDecoded || limitMB <= 0 || pixels * 4 <= qint64(limitMB) * 1024 * 1024;
}

QImage premultiplied(QImage image) {
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied) return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void readHeif(QFile& file, int maxSide, ImageFileRead& result) {
    QSize full;
    result.image = premultiplied(readHeifImage(file, maxSide, &full));
    if (!result.image.isNull()) return;
    if (!full.isValid())
        result.problem = unknownFormat();
    else if (!withinPixelBound(full, false))
        result.problem = tooManyPixels(full);
    else
        result.problem = damagedPixels();
}

void readWithQt(QFile& file, int maxSide, ImageFileRead& result) {
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        result.problem = unknownFormat();
        return;
    }
    if (!withinPixelBound(size, !reader.supportsOption(QImageIOHandler::ScaledSize))) {
        result.problem = tooManyPixels(size);
        return;
    }
    if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    result.image = premultiplied(reader.read());
    if (result.image.isNull()) result.problem = damagedPixels();
}

}  // namespace

ImageFileRead readImageFile(const QString& path, int maxSide, qint64 maxBytes) {
    ImageFileRead result;
    QFile file;
    qint64 size = 0;
    if (const int error = openRegularFile(path, file, &size)) {
        result.missing = error == ENOENT || error == ENOTDIR;
        if (!result.missing) result.problem = describeFileError(error);
        return result;
    }
    if (size > maxBytes) {
        result.problem = describeTooLarge(size, maxBytes);
        return result;
    }
    if (size == 0) {
        result.problem = tr("Die Datei ist leer.");
        return result;
    }
    // Qt reads no HEIF here; told by the file's start, not its name, since
    // phones also hand such photos out as ".jpg".
    if (looksLikeHeif(file))
        readHeif(file, maxSide, result);
    else
        readWithQt(file, maxSide, result);
    return result;
}

std::optional<QString> pictureRefusal(const QString& path, int maxSide, qint64 maxBytes) {
    const ImageFileRead read = readImageFile(path, maxSide, maxBytes);
    if (!read.image.isNull()) return std::nullopt;
    const QString why = read.missing ? tr("Die Datei ist nicht mehr da.") : read.problem;
    return tr("Das Bild kann nicht gelesen werden (%1)").arg(asClause(why));
}

}  // namespace corvane
