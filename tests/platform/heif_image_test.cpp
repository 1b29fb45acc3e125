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
constexpr char kProbeDecoderOnly[] = "CORVANE_HEIF_PROBE_DECODER_ONLY";

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What libheif alone holds to decode the file into RGBA, as the reader asks
// it to: the least any read can hold.
void decodeOnly(const QString& path) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    ASSERT_EQ(heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code,
              heif_error_Ok);
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    ASSERT_EQ(
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options).code,
        heif_error_Ok);
    heif_image_release(image);
    heif_decoding_options_free(options);
    heif_image_handle_release(handle);
    heif_context_free(context);
}

// How far one read in a process of its own raised its peak memory, in kB.
long peakRiseInChild(const QString& photo, bool decoderOnly) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProbeFile), photo);
    if (decoderOnly) environment.insert(QString::fromLatin1(kProbeDecoderOnly), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HeifImage.PeakMemoryOfOneRead")});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const QRegularExpressionMatch rise =
        QRegularExpression(QStringLiteral("peak-rise-kb=(\\d+)")).match(output);
    EXPECT_TRUE(rise.hasMatch()) << output.toStdString();
    return rise.hasMatch() ? rise.captured(1).toLong() : 0;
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
    if (qEnvironmentVariableIsSet(kProbeDecoderOnly)) {
        decodeOnly(path);
    } else {
        const QImage image = readHeifImage(path, 256);
        ASSERT_EQ(image.size(), QSize(256, 256));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(reddish(image.pixel(128, 32)));
        EXPECT_TRUE(bluish(image.pixel(128, 224)));
    }
    std::printf("peak-rise-kb=%ld\n", peakKilobytes() - before);
}

// Besides what libheif needs to decode it, a read holds no second copy of
// the picture: it is scaled from where the decoder left it, not copied first
// and converted again for the scaling (1 GB each for a 16384 × 16384 photo).
TEST(HeifImage, ALargePhotoIsHeldOnceWhileItIsRead) {
    // 4096 x 4096, red over blue (tools/heic-fixture): 64 MB of RGBA.
    const QString photo = QStringLiteral(CORVANE_TEST_DATA "/platform/fixtures/large-4096.heic");
    const double whole = 4096.0 * 4096 * 4 / 1024;
    const long decoder = peakRiseInChild(photo, true);
    const long read = peakRiseInChild(photo, false);
    ASSERT_GT(decoder, whole / 2) << "the decoder's own picture did not show";
    EXPECT_LT((read - decoder) / whole, 0.5)
        << "the read held " << (read - decoder) / whole << " pictures more than the decoder";
}
