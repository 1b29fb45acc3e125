#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace corvane {

// A picture read from a file for a dial, or why there is none.
struct ImageFileRead {
    // Always ARGB32 premultiplied, whatever the file held (palette, 1-bit,
    // grey, 16-bit, with or without alpha): every view fills its dial with
    // this image as a brush, and a brush takes a 1-bit image for a stencil
    // in its own colour instead of a picture.
    QImage image;
    // Nothing at the path (nor where a link there leads): the one case the
    // user is told the file is not found.
    bool missing = false;
    // Why a file that is there gives no picture, a German sentence ("Keine
    // gewöhnliche Datei", "Die Datei ist zu groß (…)", "Die Bilddaten sind
    // beschädigt."); empty when the image was read or the file is missing.
    QString problem;
};

// Pictures whose header claims more pixels than this are refused before a
// pixel is decoded; the HEIF reader holds the same bound.
inline constexpr qint64 kMaxImagePixels = qint64(16384) * 16384;

// Reads the picture at `path` (JPEG, PNG, HEIC/HEIF told by its content,
// turned upright) scaled down so neither side exceeds `maxSide`. Only a
// regular file of at most `maxBytes` is read, and never a pipe or device: a
// path from the settings file may name anything.
ImageFileRead readImageFile(const QString& path, int maxSide, qint64 maxBytes);

// Whether the picked copy at `path` becomes a dial: none when it reads as a
// picture, else the German reason "Das Bild kann nicht gelesen werden (…)".
std::optional<QString> pictureRefusal(const QString& path, int maxSide, qint64 maxBytes);

}  // namespace corvane
