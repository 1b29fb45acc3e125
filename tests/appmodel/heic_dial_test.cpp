// Photos in HEIF containers as dial images: read through libheif, and a file
// that cannot be read is told to the user instead of silently drawing the
// style.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "DialogListing.h"
#include "FileBytes.h"
#include "PictureFixtures.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "platform/system/DialogFileChooser.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString kWarning = QStringLiteral("Bilddatei nicht gefunden – das gewählte Design wird angezeigt.");

QByteArray heicBytes() {
    QFile f(QStringLiteral(CORVANE_TEST_DATA "/platform/fixtures/rotated.heic"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(HeicDial, SharedAndClockImagesShowUpright) {
    ModelHarness h;
    const QString photo = writeFile(h.dir.filePath(QStringLiteral("IMG_0001.HEIC")), heicBytes());
    AppSettings s = ModelHarness::quietSettings();
    s.useCustomDial = true;
    s.dialImagePath = photo;
    s.clocks.push_back(ClockEntry::makeNew());
    s.clocks[1].dialImagePath = photo;
    h.writeSettings(s);
    AppModel& m = h.make();
    ModelHarness::settle();

    ASSERT_TRUE(m.dialImage());
    EXPECT_EQ(m.dialImage()->size(), QSize(48, 64));
    EXPECT_FALSE(m.dialImageWarning());
    const std::optional<QImage> own = m.clockImage(m.settings().clocks[1]);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), QSize(48, 64));
}

TEST(HeicDial, AnUnreadableFileWarnsUntilAReadableOneIsChosen) {
    ModelHarness h;
    const QByteArray bytes = heicBytes();
    const QString broken =
        writeFile(h.dir.filePath(QStringLiteral("kaputt.heic")), bytes.left(bytes.size() / 2));
    const QString good = writeFile(h.dir.filePath(QStringLiteral("gut.heic")), bytes);
    AppSettings s = ModelHarness::quietSettings();
    s.useCustomDial = true;
    s.dialImagePath = broken;
    h.writeSettings(s);
    AppModel& m = h.make();
    QSignalSpy changed(&m, &AppModel::dialImageChanged);
    ModelHarness::settle();

    // The file exists, so only the failed decode can tell the user.
    EXPECT_FALSE(m.dialImage());
    EXPECT_EQ(m.dialImageWarning(), QStringLiteral("Bilddatei konnte nicht gelesen werden (Unbekanntes oder "
                                                   "beschädigtes Bildformat) – das gewählte Design wird angezeigt."));
    EXPECT_GE(changed.count(), 1) << "views showing the warning were not told";

    m.editSettings([&](AppSettings& next) { next.dialImagePath = good; });
    EXPECT_FALSE(m.dialImageWarning()) << "a new file is not judged by the old one";
    ModelHarness::settle();
    EXPECT_TRUE(m.dialImage());
    EXPECT_FALSE(m.dialImageWarning());

    // Off, nothing is shown and nothing warns.
    m.editSettings([&](AppSettings& next) {
        next.dialImagePath = broken;
        next.useCustomDial = false;
    });
    ModelHarness::settle();
    EXPECT_FALSE(m.dialImageWarning());
}

TEST(HeicDial, APathNamingAPipeOrAFolderGivesNoImageWithoutWaiting) {
    // The settings file may name anything; a FIFO would block the loading
    // thread, and with it the program's exit, for good.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("dial.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(MediaLibrary::decodeDialImage(fifo, 512).isNull());
    EXPECT_TRUE(MediaLibrary::decodeDialImage(dir.path(), 512).isNull());
}

// "Not found" sends the user looking for a file; it is said only where
// nothing is. Anything else at the path says what is wrong with it.
TEST(HeicDial, AStoredImageThatIsThereButDoesNotReadSaysWhy) {
    ModelHarness h;
    const auto path = [&](const char* name) { return h.dir.filePath(QString::fromUtf8(name)); };
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("rohr.png")).constData(), 0600), 0);
    test::makeSparseFile(path("riesig.png"), qint64(4) * 1024 * 1024 * 1024);
    writeFile(path("gross.png"), test::pngClaiming({60000, 60000}));
    writeFile(path("rauschen.heic"), QByteArray(3000, '\x5a'));
    const auto unreadable = [](const char* why) {
        return QStringLiteral("Bilddatei konnte nicht gelesen werden (") + QString::fromUtf8(why) +
               QStringLiteral(") – das gewählte Design wird angezeigt.");
    };
    const struct {
        QString path;
        QString warning;
    } cases[] = {
        {path("fehlt.png"), kWarning},
        {path("rohr.png"), unreadable("Keine gewöhnliche Datei")},
        {QStringLiteral("/dev/zero"), unreadable("Keine gewöhnliche Datei")},
        {path("riesig.png"), unreadable("Die Datei ist zu groß (4 GB, höchstens 256 MB)")},
        {path("gross.png"), unreadable("Das Bild ist mit 60000 × 60000 Pixeln zu groß")},
        {path("rauschen.heic"), unreadable("Unbekanntes oder beschädigtes Bildformat")},
    };
    AppSettings s = ModelHarness::quietSettings();
    s.useCustomDial = true;
    h.writeSettings(s);
    AppModel& m = h.make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m.editSettings([&](AppSettings& next) { next.dialImagePath = c.path; });
        ModelHarness::settle();
        EXPECT_FALSE(m.dialImage());
        EXPECT_EQ(m.dialImageWarning(), c.warning);
    }
}

// The picture dialogs the program opens (a clock's own and the shared one)
// list every photo it reads, whichever of its names and in whichever case,
// and a photo named .heif becomes the dial like any other.
TEST(HeicDial, TheImageDialogsListEveryPhotoInAnyCase) {
    ModelHarness h;
    FakeChooser* answers = &h.fakeChooser();
    AppModel& m = h.make();
    m.chooseDialImage(m.settings().clocks[0].id);  // both cancelled
    m.chooseSharedDialImage();
    ASSERT_EQ(answers->requests.size(), 2u);

    QTemporaryDir folder;
    const QStringList photos{"Bild.JPG",  "Bild.Png",  "bild.jpeg", "foto.HEIC",
                             "foto.HEIF", "foto.heic", "foto.heif"};
    for (const QString& name : photos + QStringList{"film.mp4", "foto.heif.txt", "notizen.txt"})
        writeFile(folder.filePath(name), heicBytes());
    for (FileRequest request : answers->requests) {
        request.startFolder = folder.path();
        QFileDialog dialog;
        DialogFileChooser::configure(dialog, request);
        dialog.show();
        EXPECT_TRUE(test::waitUntil([&] { return test::listedFiles(dialog) == photos; }))
            << request.title.toStdString() << ": " << test::listedFiles(dialog).join(u'|').toStdString();
        dialog.hide();
    }

    answers->answers = {folder.filePath(QStringLiteral("foto.heif"))};
    m.chooseSharedDialImage();
    ModelHarness::settle();
    ASSERT_TRUE(m.settings().dialImagePath);
    EXPECT_TRUE(test::waitUntil([&] { return m.dialImage().has_value(); }));
    EXPECT_EQ(m.dialImage()->size(), QSize(48, 64));
}
