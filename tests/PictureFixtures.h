#pragma once

// Pictures in the pixel formats people's files come in, written at run time
// with Qt's own writers, and the colour each must show wherever it is drawn.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdlib>
#include <vector>

namespace corvane::test {

struct PictureFixture {
    const char* what;
    QString fileName;
    QColor shows;  // in the upper half of the picture
};

inline QImage solid(QImage::Format format, QColor colour) {
    QImage rgb(64, 64, QImage::Format_ARGB32);
    rgb.fill(colour);
    return rgb.convertToFormat(format);
}

// Writes every fixture into `folder`; the HEIC photo (red over blue) comes
// from the platform fixtures.
inline std::vector<PictureFixture> writePictureFixtures(const QString& folder) {
    const QColor red(220, 20, 20), grey(128, 128, 128);
    // A one-bit palette of a single colour, as image tools write a plain
    // colour: the case that drew as stripes.
    QImage mono(64, 64, QImage::Format_Mono);
    mono.setColorTable({red.rgb(), QColor(Qt::white).rgb()});
    mono.fill(0);
    QImage alpha = solid(QImage::Format_ARGB32, red);
    for (int y = 0; y < 8; ++y) alpha.setPixel(0, y, qRgba(0, 0, 0, 0));  // a transparent corner

    struct Written {
        const char* what;
        const char* name;
        QImage image;
        const char* format;
        QColor shows;
    };
    const Written written[] = {
        {"1-bit palette PNG", "mono.png", mono, "png", red},
        {"8-bit palette PNG", "palette.png", solid(QImage::Format_Indexed8, red), "png", red},
        {"grey PNG", "grey.png", solid(QImage::Format_Grayscale8, grey), "png", grey},
        {"16-bit grey PNG", "grey16.png", solid(QImage::Format_Grayscale16, grey), "png", grey},
        {"16-bit colour PNG", "rgba64.png", solid(QImage::Format_RGBA64, red), "png", red},
        {"PNG with alpha", "alpha.png", alpha, "png", red},
        {"JPEG", "photo.jpg", solid(QImage::Format_RGB32, red), "jpeg", red},
        {"grey JPEG", "grey.jpg", solid(QImage::Format_Grayscale8, grey), "jpeg", grey},
    };
    std::vector<PictureFixture> fixtures;
    for (const Written& w : written) {
        const QString path = folder + u'/' + QString::fromLatin1(w.name);
        QImageWriter writer(path, w.format);
        EXPECT_TRUE(writer.write(w.image)) << w.what << ": " << writer.errorString().toStdString();
        fixtures.push_back({w.what, path, w.shows});
    }
    const QString heic = folder + QStringLiteral("/photo.heic");
    QFile::remove(heic);
    EXPECT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/platform/fixtures/rotated.heic"), heic));
    fixtures.push_back({"HEIC", heic, red});
    return fixtures;
}

// Whether `seen` is `wanted` give or take what JPEG and smoothing change.
inline bool looksLike(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) <= 40 && std::abs(seen.green() - wanted.green()) <= 40 &&
           std::abs(seen.blue() - wanted.blue()) <= 40;
}

inline std::string colourText(QColor c) { return c.name().toStdString(); }

// A PNG whose header claims `size` pixels, with hardly any data: a reader
// that believes the header allocates all of them.
inline QByteArray pngClaiming(QSize size) {
    const auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xffffffffu;
        for (const char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
    };
    const QByteArray header = be32(quint32(size.width())) + be32(quint32(size.height())) +
                              QByteArray("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    // A reader learns the size only once it reached the pixel data.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray("\x78\x9c", 2)) +
           chunk("IEND", {});
}

}  // namespace corvane::test
