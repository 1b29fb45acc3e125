#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/system/HeifImage.h"

using namespace corvane;

namespace {

// 64 x 48, left half red, right half blue, stored to be turned 90 degrees
// clockwise: upright it is 48 x 64 with red on top (tools/heic-fixture).
QString rotatedFixture() { return QStringLiteral(CORVANE_TEST_DATA "/platform/fixtures/rotated.heic"); }

bool reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }
bool bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray fixtureBytes() {
    QFile f(rotatedFixture());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

bool looksLikeHeif(const QString& path) {
    QFile file;
    // As the picture reader opens it: only a regular file, never waiting on a pipe.
    return openRegularFile(path, file) == 0 && corvane::looksLikeHeif(file);
}

QImage readHeifImage(const QString& path, int maxSide = 0) {
    QFile file;
    return openRegularFile(path, file) == 0 ? corvane::readHeifImage(file, maxSide) : QImage();
}

}  // namespace

TEST(HeifImage, ReadsThePhotoUprightWhateverItsName) {
    QTemporaryDir dir;
    // Phones also hand HEIF photos out under ".jpg".
    const QString misnamed = writeFile(dir, "photo.jpg", fixtureBytes());
    for (const QString& path : {rotatedFixture(), misnamed}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(looksLikeHeif(path));
        const QImage image = readHeifImage(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(48, 64)) << "the stored rotation was not applied";
        EXPECT_TRUE(reddish(image.pixel(24, 8)));
        EXPECT_TRUE(bluish(image.pixel(24, 56)));
    }
}

TEST(HeifImage, ScalesDownToTheLongestSideButNeverUp) {
    EXPECT_EQ(readHeifImage(rotatedFixture(), 32).size(), QSize(24, 32));
    EXPECT_EQ(readHeifImage(rotatedFixture(), 4000).size(), QSize(48, 64));
}

TEST(HeifImage, BrokenOrForeignFilesGiveNoImage) {
    QTemporaryDir dir;
    const QByteArray bytes = fixtureBytes();
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    const QString pngPath = dir.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(png.save(pngPath));
    const QString fifo = dir.filePath(QStringLiteral("pipe.heic"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* what;
        QString path;
        bool heifLike;
    } cases[] = {
        {"cut after the header", writeFile(dir, "head.heic", bytes.left(40)), true},
        {"cut in the middle", writeFile(dir, "half.heic", bytes.left(bytes.size() / 2)), true},
        {"image data overwritten", writeFile(dir, "noise.heic", bytes.left(200) + QByteArray(bytes.size() - 200, 'x')),
         true},
        {"empty", writeFile(dir, "empty.heic", {}), false},
        {"a PNG", pngPath, false},
        {"missing", dir.filePath(QStringLiteral("gone.heic")), false},
        {"a folder", dir.path(), false},
        {"a FIFO (must not block)", fifo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(looksLikeHeif(c.path), c.heifLike);
        EXPECT_TRUE(readHeifImage(c.path).isNull());
    }
}

namespace {

constexpr char kProbeFile[] = "CORVANE_HEIF_PROBE";

// A photo of `side` × `side` pixels, written with libheif's HEVC encoder;
// false when it has none.
bool writeLargeHeic(const QString& path, int side) {
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(side, side, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, side, side, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = plane + qsizetype(y) * stride + x * 3;
            p[0] = y < side / 2 ? 220 : 20;
            p[1] = 20;
            p[2] = y < side / 2 ? 20 : 220;
        }
    heif_encoder* encoder = nullptr;
    bool written =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (written) {
        heif_encoder_set_lossy_quality(encoder, 30);
        heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
        written =
            heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
            heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
        heif_encoder_release(encoder);
    }
    heif_image_release(image);
    heif_context_free(context);
    return written;
}

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// Run alone in a process of its own by the test below: how far one read of a
// large photo raises the process's peak memory.
TEST(HeifImage, PeakMemoryOfOneRead) {
    const QString path = qEnvironmentVariable(kProbeFile);
    if (path.isEmpty()) GTEST_SKIP() << "run by HeifImage.ALargePhotoIsHeldOnceWhileItIsRead";
    // Loads the decoder and warms Qt's scaling up before the measure.
    ASSERT_FALSE(readHeifImage(rotatedFixture(), 32).isNull());
    const long before = peakKilobytes();
    const QImage image = readHeifImage(path, 256);
    const long after = peakKilobytes();
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(reddish(image.pixel(128, 32)));
    EXPECT_TRUE(bluish(image.pixel(128, 224)));
    std::printf("peak-rise-kb=%ld\n", after - before);
}

// The decoder's picture is the one whole copy a read holds: scaled from
// where it lies, not copied first and converted again for the scaling (three
// times the picture, 3 GB for one of 16384 × 16384).
TEST(HeifImage, ALargePhotoIsHeldOnceWhileItIsRead) {
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("gross.heic"));
    constexpr int kSide = 4096;
    if (!writeLargeHeic(photo, kSide)) GTEST_SKIP() << "libheif has no HEVC encoder here";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProbeFile), photo);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HeifImage.PeakMemoryOfOneRead")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    const QRegularExpressionMatch rise =
        QRegularExpression(QStringLiteral("peak-rise-kb=(\\d+)")).match(output);
    ASSERT_TRUE(rise.hasMatch()) << output.toStdString();
    const double wholes = rise.captured(1).toDouble() / (double(kSide) * kSide * 4 / 1024);
    // The decoder's own planes and its RGBA picture come to about 1.5 of it.
    EXPECT_LT(wholes, 2.2) << "the read held the picture " << wholes << " times";
}
