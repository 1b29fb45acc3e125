// Reading a dial picture: every pixel format comes out alike, and a file
// that gives no picture says why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include "FileBytes.h"
#include "HostileFiles.h"
#include "PictureFixtures.h"
#include "platform/AtomicFile.h"
#include "platform/system/ImageFile.h"

using namespace corvane;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kCap = qint64(256) * 1024 * 1024;

}  // namespace

TEST(ImageFile, EveryPixelFormatReadsAsPremultipliedColour) {
    QTemporaryDir dir;
    for (const test::PictureFixture& f : test::writePictureFixtures(dir.path())) {
        SCOPED_TRACE(f.what);
        const ImageFileRead read = readImageFile(f.fileName, 2048, kCap);
        ASSERT_FALSE(read.image.isNull()) << read.problem.toStdString();
        EXPECT_TRUE(read.problem.isEmpty());
        EXPECT_EQ(read.image.format(), QImage::Format_ARGB32_Premultiplied);
        const QColor seen = read.image.pixelColor(read.image.width() / 2, read.image.height() / 4);
        EXPECT_TRUE(test::looksLike(seen, f.shows)) << test::colourText(seen);
    }
    // Scaled down to the bound, never up.
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    EXPECT_EQ(readImageFile(photo, 32, kCap).image.size(), QSize(32, 32));
    EXPECT_EQ(readImageFile(photo, 4096, kCap).image.size(), QSize(64, 64));
}

// "Not found" only where nothing is; anything else there says what it is,
// without ever opening a pipe or reading a device.
TEST(ImageFile, AFileThatGivesNoPictureSaysWhy) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    QTemporaryDir pictures;
    test::writePictureFixtures(pictures.path());
    const QByteArray png = test::readAll(pictures.filePath(QStringLiteral("alpha.png")));
    const QByteArray heic = test::readAll(pictures.filePath(QStringLiteral("photo.heic")));
    QByteArray noise(3000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);

    ASSERT_EQ(::mkfifo(QFile::encodeName(path("rohr.png")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/nirgends/bild.png", QFile::encodeName(path("weg.png")).constData()), 0);
    test::makeSparseFile(path("riesig.png"), qint64(4) * 1024 * 1024 * 1024);
    test::makeSparseFile(path("knapp.png"), kCap + 1);
    test::writeAll(path("leer.png"), {});
    test::writeAll(path("rauschen.png"), noise);
    test::writeAll(path("defekt.heic"), noise);
    test::writeAll(path("halb.heic"), heic.left(heic.size() / 2));
    test::writeAll(path("halb.png"), png.left(png.size() - 40));
    test::writeAll(path("60000.png"), test::pngClaiming({60000, 60000}));

    const struct {
        QString path;
        bool missing;
        const char* problem;
    } cases[] = {
        {path("fehlt.png"), true, ""},
        {path("weg.png"), true, ""},  // a link to nowhere
        {QString(), true, ""},
        {path("rohr.png"), false, "Keine gewöhnliche Datei"},
        {QStringLiteral("/dev/zero"), false, "Keine gewöhnliche Datei"},
        {dir.path(), false, "Keine gewöhnliche Datei"},
        {path("riesig.png"), false, "Die Datei ist zu groß (4 GB, höchstens 256 MB)"},
        // Rounded, both would read "256 MB".
        {path("knapp.png"), false, "Die Datei ist zu groß (268.435.457 Bytes, höchstens 268.435.456 Bytes)"},
        {path("leer.png"), false, "Die Datei ist leer."},
        {path("rauschen.png"), false, "Unbekanntes oder beschädigtes Bildformat."},
        {path("defekt.heic"), false, "Unbekanntes oder beschädigtes Bildformat."},
        {path("halb.heic"), false, "Unbekanntes oder beschädigtes Bildformat."},
        {path("halb.png"), false, "Die Bilddaten sind beschädigt."},
        {path("60000.png"), false, "Das Bild ist mit 60000 × 60000 Pixeln zu groß."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ImageFileRead read;
        ASSERT_TRUE(test::endsWithin(5s, [&] { read = readImageFile(c.path, 2048, kCap); }));
        EXPECT_TRUE(read.image.isNull());
        EXPECT_EQ(read.missing, c.missing);
        EXPECT_EQ(read.problem, QString::fromUtf8(c.problem));
    }

    // A pick is refused with the same reason, as a sentence of its own.
    EXPECT_EQ(pictureRefusal(path("rauschen.png"), 2048, kCap),
              QStringLiteral("Das Bild kann nicht gelesen werden (Unbekanntes oder beschädigtes Bildformat)"));
    EXPECT_EQ(pictureRefusal(pictures.filePath(QStringLiteral("mono.png")), 2048, kCap), std::nullopt);
}

// Qt reads an 8-bit colour PNG and a JPEG down to the size it is asked for,
// but decodes any other PNG whole first, and refuses that beyond 128 MB at
// 4 bytes a pixel (8 for 16-bit colour), whatever the pixels take in the
// file. Where that is why a picture gives nothing, the size is the reason,
// not damaged data.
TEST(ImageFile, APictureTooLargeForTheReaderSaysSo) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, QSize size, QImage::Format format, const char* kind) {
        QImage image(size, format);
        if (format == QImage::Format_Indexed8) image.setColorTable({qRgb(200, 20, 20), qRgb(20, 20, 200)});
        image.fill(0);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QImageWriter writer(path, kind);
        EXPECT_TRUE(writer.write(image)) << name;
        return path;
    };
    const QString tooLarge = QStringLiteral("Das Bild ist mit %1 × %1 Pixeln zu groß.");
    const struct {
        const char* what;
        QString path;
        int maxSide;
        QString problem;  // empty: read
    } cases[] = {
        {"8-bit grey PNG", write("grau.png", {7000, 7000}, QImage::Format_Grayscale8, "png"), 2048,
         tooLarge.arg(7000)},
        {"grey PNG at the limit",
         write("grau-knapp.png", {5792, 5792}, QImage::Format_Grayscale8, "png"),
         2048,
         {}},
        {"palette PNG past it", write("palette.png", {5793, 5793}, QImage::Format_Indexed8, "png"), 2048,
         tooLarge.arg(5793)},
        {"16-bit colour PNG", write("tief.png", {4097, 4097}, QImage::Format_RGBA64, "png"), 2048,
         tooLarge.arg(4097)},
        {"colour PNG, read scaled", write("farbe.png", {7000, 7000}, QImage::Format_RGB32, "png"), 2048, {}},
        {"JPEG, read scaled", write("foto.jpg", {6000, 6000}, QImage::Format_RGB32, "jpeg"), 2048, {}},
        {"JPEG, read whole for a large screen", dir.filePath(QStringLiteral("foto.jpg")), 8192,
         tooLarge.arg(6000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageFileRead read = readImageFile(c.path, c.maxSide, kCap);
        EXPECT_EQ(read.image.isNull(), !c.problem.isEmpty());
        EXPECT_EQ(read.problem.toStdString(), c.problem.toStdString());
    }
}

// A size just over a bound must never read as within it.
TEST(ImageFile, SizesInTheTooLargeReasonNeverReadAsWithinTheBound) {
    const qint64 mb = 1024 * 1024;
    const struct {
        qint64 size, bound;
        const char* text;
    } cases[] = {
        {512 * mb + 1, 512 * mb, "Die Datei ist zu groß (536.870.913 Bytes, höchstens 536.870.912 Bytes)"},
        {512 * mb + 1000, 512 * mb, "Die Datei ist zu groß (536.871.912 Bytes, höchstens 536.870.912 Bytes)"},
        {600 * mb, 512 * mb, "Die Datei ist zu groß (600 MB, höchstens 512 MB)"},
        {qint64(5) * 1024 * mb, 512 * mb, "Die Datei ist zu groß (5 GB, höchstens 512 MB)"},
        {1001, 1000, "Die Datei ist zu groß (1001 Bytes, höchstens 1000 Bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(describeTooLarge(c.size, c.bound), QString::fromUtf8(c.text));
}
