// The settings folder on a disk that does not answer (a hung network home):
// the clock's thread never waits for it, what it was to do still happens
// once the disk answers, and the quit leaves within its bound without
// deleting anything the settings on disk may still name. And a damaged
// settings file that cannot go under its backup name goes under a free one,
// so the user's changes are saved.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "FileBytes.h"
#include "LogCapture.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "model/SettingsCodec.h"
#include "platform/AtomicFile.h"

using namespace corvane;
using namespace corvane::testing;
using namespace std::chrono_literals;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString userNameIn(const QString& settingsFile) {
    const auto decoded = decodeSettings(contentOf(settingsFile));
    return decoded ? decoded->settings.userName : QStringLiteral("<nicht lesbar>");
}

// Settings whose alarm 1 rings a copy of ours in the media folder.
struct WithCopy {
    ModelHarness h;
    QString copy;

    WithCopy() {
        copy = h.mediaFolder() + QStringLiteral("/ton-Gong-ABC123.wav");
        putFile(copy, "RIFF");
        AppSettings s = ModelHarness::quietSettings();
        s.alarms[1].sound.source = SoundSource::customFile;
        s.alarms[1].sound.customFilePath = copy;
        h.writeSettings(s);
    }
    // The user drops the copy for the built-in tone, and renames themselves.
    void dropCopy(AppModel& m) {
        m.editSettings([](AppSettings& s) {
            s.alarms[1].sound.source = SoundSource::builtIn;
            s.alarms[1].sound.customFilePath.reset();
            s.userName = QStringLiteral("Neu");
        });
    }
};

}  // namespace

// A save that drops a copy reads the backup and lists "Medien" before the
// copy goes: on the write queue, so the save's report holds no window.
TEST(SlowDisk, TheCopyASaveDroppedGoesOffTheClocksThread) {
    WithCopy w;
    AppModel& m = w.h.make();
    w.h.settleWrites();
    w.dropCopy(m);
    w.h.timers->advance(1.0);  // the debounced save is queued
    m.settingsService().waitUntilIdle();

    ScopedLookGate hung(5s);
    QElapsedTimer took;
    took.start();
    // The save's report, where the removal is asked for.
    QCoreApplication::sendPostedEvents(&m.settingsService(), QEvent::MetaCall);
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(userNameIn(w.h.settingsFile()), QStringLiteral("Neu"));
    ASSERT_TRUE(test::waitUntil([] { return ScopedLookGate::waiting() > 0; }, 3000));
    EXPECT_TRUE(QFileInfo::exists(w.copy));

    hung.open();
    m.settingsService().waitUntilIdle();
    EXPECT_FALSE(QFileInfo::exists(w.copy));
}

// At quit the settings, the widget's file and the copy's removal wait on a
// disk that does not answer: the quit leaves after its bound with a line in
// the log, the file on disk as it was and the copy it still names kept. The
// write ends once the disk answers, with the copy going only then.
TEST(SlowDisk, AQuitWaitsForTheDiskOnlyWithinItsBoundAndDeletesNothingUnsaved) {
    WithCopy w;
    w.h.quitWaitBound = 400ms;
    AppModel& m = w.h.make();
    w.h.settleWrites();
    const QByteArray before = contentOf(w.h.settingsFile());
    w.dropCopy(m);

    test::LogCapture log;
    ScopedWriteGate hung(WriteStage::sync, 10s);
    QElapsedTimer took;
    took.start();
    m.shutdown();
    EXPECT_GE(took.elapsed(), 350);
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Beim Beenden: Einstellungen konnten nicht gespeichert werden: "
                                                    "das Laufwerk hat nicht rechtzeitig geantwortet.")});
    EXPECT_EQ(contentOf(w.h.settingsFile()), before);
    EXPECT_TRUE(QFileInfo::exists(w.copy));

    // The model goes without waiting either; its queue ends the writes.
    QElapsedTimer gone;
    gone.start();
    w.h.model.reset();
    EXPECT_LT(gone.elapsed(), 1000);
    hung.open();
    EXPECT_TRUE(test::waitUntil([&] { return userNameIn(w.h.settingsFile()) == QStringLiteral("Neu"); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(w.copy); }, 5000));
}

// On a disk that answers, the quit writes everything before it leaves.
TEST(SlowDisk, AQuitOnADiskThatAnswersSavesAndRemovesTheDroppedCopy) {
    WithCopy w;
    AppModel& m = w.h.make();
    w.h.settleWrites();
    w.dropCopy(m);
    test::LogCapture log;
    m.shutdown();
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(userNameIn(w.h.settingsFile()), QStringLiteral("Neu"));
    EXPECT_FALSE(QFileInfo::exists(w.copy));
    EXPECT_TRUE(QFileInfo::exists(w.h.widgetFile()));
}

// A folder under the backup's name: the damaged file goes under the next
// free name, the message says which, every change is saved, and the
// clean-up reads that backup too.
TEST(DamagedSettings, AFolderInTheBackupsPlaceStillLetsEveryChangeBeSaved) {
    ModelHarness h;
    const QString folder = QFileInfo(h.settingsFile()).absolutePath();
    // A copy only the damaged file still names, and one nothing names.
    const QString named = h.mediaFolder() + QStringLiteral("/ton-Alt-ABC123.wav");
    const QString stray = h.mediaFolder() + QStringLiteral("/ton-Weg-ABC124.wav");
    putFile(named, "RIFF");
    putFile(stray, "RIFF");
    const QByteArray damaged = "{\"Alarms\": [{\"Sound\": {\"CustomFilePath\": \"" + named.toUtf8() + "\"";
    putFile(h.settingsFile(), damaged);
    putFile(folder + QStringLiteral("/settings.json.defekt.bak/alt.txt"), "alt");
    putFile(folder + QStringLiteral("/settings.json.defekt-2.bak"), "ein älteres Backup");

    AppModel& m = h.make();
    ASSERT_TRUE(m.saveStatusText());
    EXPECT_TRUE(m.saveStatusText()->endsWith(QStringLiteral("Die Datei wurde als „settings.json.defekt-3.bak“ aufbewahrt.")))
        << m.saveStatusText()->toStdString();
    EXPECT_EQ(contentOf(folder + QStringLiteral("/settings.json.defekt-3.bak")), damaged);
    EXPECT_EQ(contentOf(folder + QStringLiteral("/settings.json.defekt-2.bak")), "ein älteres Backup");
    EXPECT_EQ(contentOf(folder + QStringLiteral("/settings.json.defekt.bak/alt.txt")), "alt");

    m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("Anna"); });
    h.advance(1.0);
    EXPECT_EQ(userNameIn(h.settingsFile()), QStringLiteral("Anna"));
    EXPECT_FALSE(m.saveStatusText());

    // The next start cleans up, sparing what the backup names.
    h.model.reset();
    h.make();
    h.settleWrites();
    EXPECT_TRUE(QFileInfo::exists(named));
    EXPECT_FALSE(QFileInfo::exists(stray));
}

// With every name taken, the damaged file stays and is never replaced, and
// the message names what is in the way.
TEST(DamagedSettings, WhenNoBackupNameIsFreeTheMessageNamesWhatIsInTheWay) {
    ModelHarness h;
    const QString folder = QFileInfo(h.settingsFile()).absolutePath();
    putFile(h.settingsFile(), "{ kaputt");
    putFile(folder + QStringLiteral("/settings.json.defekt.bak/alt.txt"), "alt");
    for (int i = 2; i <= 9; ++i) putFile(folder + QStringLiteral("/settings.json.defekt-%1.bak").arg(i), "belegt");

    AppModel& m = h.make();
    ASSERT_TRUE(m.saveStatusText());
    const QString inTheWay = QStringLiteral("„%1/settings.json.defekt.bak“: An der Stelle der Datei liegt ein Ordner")
                                 .arg(QDir::toNativeSeparators(folder));
    EXPECT_TRUE(m.saveStatusText()->contains(inTheWay)) << m.saveStatusText()->toStdString();

    m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("Anna"); });
    h.advance(1.0);
    ASSERT_TRUE(m.saveStatusText());
    EXPECT_TRUE(m.saveStatusText()->startsWith(QStringLiteral("Einstellungen konnten nicht gespeichert werden: ")));
    EXPECT_TRUE(m.saveStatusText()->contains(inTheWay)) << m.saveStatusText()->toStdString();
    EXPECT_EQ(contentOf(h.settingsFile()), "{ kaputt");
}
