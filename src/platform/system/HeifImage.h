#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

namespace corvane {

// Photos from phones come as HEIC/HEIF, which Qt's image readers on this
// platform do not know. These read them through libheif.

// These take a file the caller opened (readImageFile opens it only when it
// is a regular file, so nothing here ever waits on a pipe).

// Whether the file starts like an HEIF container (an "ftyp" box naming an
// HEIF brand), whatever its name says. Reads nothing away (peeks).
bool looksLikeHeif(QIODevice& file);

// The primary image of an HEIF file, with the file's rotation, mirroring and
// cropping applied, scaled down (never up) so neither side exceeds `maxSide`
// (0: no limit), as premultiplied ARGB32. A null image for a broken or
// unsupported file. Besides the decoder's own, no whole copy of the picture
// is made on the way: only the picture returned.
// `fullSize`, when given, receives the size the file claims once its header
// was read, so that a caller can tell a photo too large to decode from a
// broken one. The file must be seekable.
QImage readHeifImage(QIODevice& file, int maxSide = 0, QSize* fullSize = nullptr);

}  // namespace corvane
