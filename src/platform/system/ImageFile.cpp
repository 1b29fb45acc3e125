#include "platform/system/ImageFile.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/HeifImage.h"

namespace corvane {
namespace {

QString unknownFormat() { return tr("Unbekanntes oder beschädigtes Bildformat."); }
QString damagedPixels() { return tr("Die Bilddaten sind beschädigt."); }
QString tooManyPixels(QSize size) {
    return tr("Das Bild ist mit %1 × %2 Pixeln zu groß.").arg(size.width()).arg(size.height());
}

// What Qt's reader allocates at once for a picture of `size` read down to
// `scaledTo` (when valid); `head` is the start of the file. Every allocation
// is checked against Qt's limit (128 MB in Qt 6.4), counting at least 4
// bytes for each pixel whatever the format holds. A JPEG is decoded at a
// size between the picture's and the smaller one: libjpeg scales by M/8, with
// the smallest M that keeps it at least as large. An 8-bit colour PNG that is
// not interlaced is read line by line into the smaller picture. Any other PNG
// (grey, palette, 1-bit, 16-bit, interlaced), and any format that cannot
// read scaled, is decoded whole first.
qint64 bytesQtAllocates(QImageReader& reader, const QByteArray& head, QSize size, QSize scaledTo) {
    QSize decoded = size;
    QImage::Format format = reader.imageFormat();
    if (scaledTo.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QByteArray kind = reader.format();
        if (kind == "jpeg") {
            const double factor =
                std::min(double(size.width()) / scaledTo.width(), double(size.height()) / scaledTo.height());
            const qint64 eighths = std::clamp<qint64>(qint64(std::ceil(8 / factor)), 1, 8);
            decoded = QSize(int((size.width() * eighths + 7) / 8), int((size.height() * eighths + 7) / 8));
        } else if (kind == "png" && head.size() > 28 && head.at(28) == 0 &&
                   (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
            // The last byte of the IHDR chunk, after the signature, says
            // whether the picture is interlaced.
            decoded = scaledTo;
        }
    }
    const qint64 bytesPerPixel = std::max<qint64>(QImage::toPixelFormat(format).bitsPerPixel(), 32) / 8;
    return qint64(decoded.width()) * decoded.height() * bytesPerPixel;
}

bool withinQtLimit(qint64 bytes) {
    const int limitMB = QImageReader::allocationLimit();
    return limitMB <= 0 || bytes <= qint64(limitMB) * 1024 * 1024;
}

QImage premultiplied(QImage image) {
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied) return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void readHeif(QFile& file, int maxSide, ImageFileRead& result) {
    QSize full;
    result.image = readHeifImage(file, maxSide, &full);
    if (!result.image.isNull()) return;
    if (!full.isValid())
        result.problem = unknownFormat();
    else if (qint64(full.width()) * full.height() > kMaxImagePixels)
        result.problem = tooManyPixels(full);
    else
        result.problem = damagedPixels();
}

void readWithQt(QFile& file, int maxSide, ImageFileRead& result) {
    const QByteArray head = file.peek(32);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        result.problem = unknownFormat();
        return;
    }
    if (qint64(size.width()) * size.height() > kMaxImagePixels) {
        result.problem = tooManyPixels(size);
        return;
    }
    QSize scaledTo;
    if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        scaledTo = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    // Asked before the read, which moves on in the file.
    const bool withinLimit = withinQtLimit(bytesQtAllocates(reader, head, size, scaledTo));
    if (scaledTo.isValid()) reader.setScaledSize(scaledTo);
    result.image = premultiplied(reader.read());
    // Qt refuses what is over its limit with the words it uses for broken
    // data; the size is the reason the user can act on.
    if (result.image.isNull()) result.problem = withinLimit ? damagedPixels() : tooManyPixels(size);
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
