// Picked files on their way into "Medien": a copy that ends after the user
// chose something else for its place never undoes that choice, a cancelled
// or superseded copy leaves nothing behind, and a copy no setting names any
// more goes once settings that do not name it are on disk, so that a kill
// at any moment leaves the old choice or the new one, each with its file.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>

#include "FileBytes.h"
#include "HostileFiles.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "platform/AtomicFile.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

const SoundSlot kAlarm0{SoundSlot::Kind::alarm, 0};

// One place a file is picked for, with what the user may do there.
struct Place {
    const char* what;
    const char* file;  // picked under this name
    std::function<void(AppModel&)> pick;
    std::function<std::optional<QString>(const AppModel&)> inProgress;
    std::function<void(AppModel&)> cancel;
    // Another choice for the place, as its controls make it.
    std::function<void(AppModel&)> choose;
    // The path the place names now.
    std::function<std::optional<QString>(const AppModel&)> named;
    // The settings keep the path when `choose` switches the file off.
    bool keepsPath;
};

QString clockID(const AppModel& m) {
    return m.settings().clocks[0].id;
}

const std::vector<Place>& places() {
    static const std::vector<Place> list{
        {"the shared dial image", "Foto.png", [](AppModel& m) { m.chooseSharedDialImage(); },
         [](const AppModel& m) { return m.sharedImageImportInProgress(); },
         [](AppModel& m) { m.cancelSharedImageImport(); },
         [](AppModel& m) { m.setDefaultDialStyle(DialStyle::roman); },
         [](const AppModel& m) {
             return m.settings().useCustomDial ? m.settings().dialImagePath : std::nullopt;
         },
         true},
        {"a clock's own image", "Foto.png", [](AppModel& m) { m.chooseDialImage(clockID(m)); },
         [](const AppModel& m) { return m.clockImageImportInProgress(clockID(m)); },
         [](AppModel& m) { m.cancelClockImageImport(clockID(m)); },
         [](AppModel& m) { m.setClockDialStyle(clockID(m), DialStyle::roman); },
         [](const AppModel& m) { return m.settings().clocks[0].dialImagePath; }, false},
        {"an alarm's own sound", "Wecker.wav", [](AppModel& m) { m.chooseAlarmSoundFile(kAlarm0); },
         [](const AppModel& m) { return m.soundImportInProgress(kAlarm0); },
         [](AppModel& m) { m.cancelSoundImport(kAlarm0); },
         [](AppModel& m) {
             m.editSettings([](AppSettings& s) { s.alarms[0].sound.source = SoundSource::builtIn; });
         },
         [](const AppModel& m) {
             const SoundSettings& s = *m.sound(kAlarm0);
             return s.source == SoundSource::customFile ? s.customFilePath : std::nullopt;
         },
         true},
    };
    return list;
}

// A picture or a sound the decoders take, under `name` in `folder`.
QString pickable(const QString& folder, const char* name) {
    const QString path = folder + u'/' + QString::fromUtf8(name);
    if (path.endsWith(QStringLiteral(".wav"))) {
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), path));
    } else {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
    }
    return path;
}

// Settings where the sound of alarm 1 is a system sound.
AppSettings startSettings() {
    AppSettings s = ModelHarness::quietSettings();
    s.alarms[0].sound.source = SoundSource::system;
    return s;
}

QStringList mediaFiles(const ModelHarness& h) {
    return corvane::test::entriesOf(h.mediaFolder());
}
// The same as one line, for readable failures.
std::string mediaList(const ModelHarness& h) {
    return mediaFiles(h).join(QStringLiteral(", ")).toStdString();
}

bool copyHeld() {
    return corvane::test::waitUntil([] { return corvane::testing::ScopedCopyGate::waiting() == 1; }, 10000);
}

}  // namespace

// "Abbrechen" stops the copy itself: nothing is written on, and the place
// shows what it showed before.
TEST(MediaImports, ACancelledCopyStopsAndLeavesNothing) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        ModelHarness h;
        FakeChooser* answers = &h.fakeChooser();
        h.writeSettings(startSettings());
        AppModel& m = h.make();
        answers->answers = {pickable(h.dir.path(), place.file)};
        const AppSettings before = m.settings();

        corvane::testing::ScopedCopyGate gate;
        place.pick(m);
        EXPECT_EQ(place.inProgress(m), QString::fromUtf8(place.file));
        ASSERT_TRUE(copyHeld());
        place.cancel(m);
        EXPECT_EQ(place.inProgress(m), std::nullopt);
        gate.open();
        QThreadPool::globalInstance()->waitForDone();
        // Before any completion could tidy up: a copy that ran on would be
        // lying there whole.
        EXPECT_EQ(mediaList(h), "");

        h.settle();
        EXPECT_EQ(m.settings(), before);
        EXPECT_EQ(mediaList(h), "");
    }
}

// The user picks a file, then chooses something else for the same place
// while the copy runs, or after it is whole but before the model heard of
// it: the later choice stays and the copy goes at once.
TEST(MediaImports, AChoiceMadeWhileTheCopyRunsWins) {
    for (const Place& place : places()) {
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(place.what) + (whole ? ", copy whole" : ", copy running"));
            ModelHarness h;
            FakeChooser* answers = &h.fakeChooser();
            h.writeSettings(startSettings());
            AppModel& m = h.make();
            answers->answers = {pickable(h.dir.path(), place.file)};

            std::optional<corvane::testing::ScopedCopyGate> gate;
            if (!whole) gate.emplace();
            place.pick(m);
            if (whole) {
                QThreadPool::globalInstance()->waitForDone();
                ASSERT_EQ(mediaFiles(h).size(), 1);
            } else {
                ASSERT_TRUE(copyHeld());
            }
            place.choose(m);
            const AppSettings chosen = m.settings();
            EXPECT_EQ(place.inProgress(m), std::nullopt);
            if (gate) gate->open();
            h.settle();
            h.advance(1.0);  // the save
            h.settleWrites();

            EXPECT_EQ(m.settings(), chosen);
            EXPECT_EQ(place.named(m), std::nullopt);
            EXPECT_EQ(mediaList(h), "");
            const QByteArray saved = corvane::test::readAll(h.settingsFile());
            EXPECT_EQ(SettingsService::encode(chosen), saved);
            EXPECT_FALSE(saved.contains("/Medien/")) << saved.toStdString();
        }
    }
}

// Clicking the choice that is already made is a choice all the same.
TEST(MediaImports, ChoosingTheStyleAlreadyShownDropsTheCopy) {
    ModelHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.writeSettings(startSettings());
    AppModel& m = h.make();
    const QString id = clockID(m);
    answers->answers = {pickable(h.dir.path(), "Foto.png"), pickable(h.dir.path(), "Foto.png")};

    corvane::testing::ScopedCopyGate gate;
    m.chooseSharedDialImage();
    m.chooseDialImage(id);
    ASSERT_TRUE(
        corvane::test::waitUntil([] { return corvane::testing::ScopedCopyGate::waiting() == 2; }, 10000));
    const AppSettings before = m.settings();
    m.setDefaultDialStyle(before.dialStyle);  // what the gallery shows already
    m.setClockDialStyle(id, std::nullopt);    // "Standard", as the clock is
    EXPECT_EQ(m.sharedImageImportInProgress(), std::nullopt);
    EXPECT_EQ(m.clockImageImportInProgress(id), std::nullopt);
    gate.open();
    h.settleWrites();
    EXPECT_EQ(m.settings(), before);
    EXPECT_EQ(mediaList(h), "");
}

// Of two picks for one place the later counts, whichever copy ends first.
TEST(MediaImports, ALaterPickReplacesTheCopyUnderWay) {
    ModelHarness h;
    FakeChooser* answers = &h.fakeChooser();
    AppModel& m = h.make();
    answers->answers = {pickable(h.dir.path(), "Erstes.png"), pickable(h.dir.path(), "Zweites.png")};

    corvane::testing::ScopedCopyGate gate;
    m.chooseSharedDialImage();
    ASSERT_TRUE(copyHeld());
    m.chooseSharedDialImage();
    EXPECT_EQ(m.sharedImageImportInProgress(), QStringLiteral("Zweites.png"));
    gate.open();
    h.settleWrites();

    const QStringList files = mediaFiles(h);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("zifferblatt-Zweites-"))) << files[0].toStdString();
    EXPECT_TRUE(m.settings().useCustomDial);
    EXPECT_EQ(m.settings().dialImagePath, h.mediaFolder() + u'/' + files[0]);
    EXPECT_EQ(m.sharedImageImportInProgress(), std::nullopt);
}

namespace {

QString fileName(const std::optional<QString>& path) {
    return path ? QFileInfo(*path).fileName() : QString();
}

// Picks a file for the place and waits until the settings that name its copy
// are on disk, and the widget's refresh too; returns the copy's file name.
QString pickAndSave(ModelHarness& h, const Place& place) {
    place.pick(*h.model);
    ModelHarness::settle();
    h.advance(2.0);
    return fileName(place.named(*h.model));
}

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            ASSERT_TRUE(QDir().mkpath(target));
        else
            ASSERT_TRUE(QFile::copy(path, target)) << path.toStdString();
    }
}

// What a kill leaves: the disk as it is now. Every write before was synced
// and renamed, or is still a temporary file.
struct Snapshot {
    std::string step;
    std::shared_ptr<QTemporaryDir> disk;
    QString expected;  // the copy the place must name after a start there
};

Snapshot killedNow(const ModelHarness& h, const char* step, const QString& expected) {
    Snapshot snapshot{step, std::make_shared<QTemporaryDir>(), expected};
    copyTree(h.dir.path(), snapshot.disk->path());
    return snapshot;
}

// Starts the program again on the disk a kill left, and looks at what the
// place names and what "Medien" holds once the start-up clean-up ran.
void expectStartAfterKill(const Place& place, const Snapshot& snapshot) {
    SCOPED_TRACE(snapshot.step);
    ModelHarness again;
    again.paths = AppPaths::under(snapshot.disk->path());
    AppModel& m = again.make();
    ModelHarness::settle();
    const std::optional<QString> named = place.named(m);
    ASSERT_TRUE(named) << "the place names no file at all";
    EXPECT_EQ(fileName(named), snapshot.expected);
    // The settings name a copy in the folder of the run that was killed: the
    // copy is looked for by its name, as the clean-up does.
    EXPECT_EQ(mediaList(again), snapshot.expected.toStdString());
}

}  // namespace

// Alarm 1 rings an own file, a clock shows an own photo, the dial an own
// image; another file is picked for it and the program is killed at each
// step of the way: the copy appears, the model takes it over, the settings
// that name it are written and renamed into place, the old copy goes. Every
// start after such a kill finds the old choice or the new one, with its file.
TEST(MediaImports, APickSurvivesAKillAtEveryStep) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        std::vector<Snapshot> snapshots;
        {
            ModelHarness h;
            FakeChooser* answers = &h.fakeChooser();
            h.writeSettings(startSettings());
            AppModel& m = h.make();
            answers->answers = {pickable(h.dir.path(), place.file), pickable(h.dir.path(), place.file)};
            const QString old = pickAndSave(h, place);
            ASSERT_FALSE(old.isEmpty());
            ASSERT_EQ(mediaList(h), old.toStdString());

            std::optional<ScopedCopyGate> copyGate(std::in_place);
            place.pick(m);
            ASSERT_TRUE(copyHeld());
            snapshots.push_back(killedNow(h, "while the new copy is written", old));
            copyGate.reset();
            QThreadPool::globalInstance()->waitForDone();
            ASSERT_EQ(mediaFiles(h).size(), 2);
            snapshots.push_back(killedNow(h, "the new copy is whole, the model has not heard", old));

            QCoreApplication::processEvents();  // the copy's completion
            const QString picked = fileName(place.named(m));
            ASSERT_FALSE(picked.isEmpty());
            ASSERT_NE(picked, old);
            snapshots.push_back(killedNow(h, "the model took the new copy over, its save waits", old));

            std::optional<ScopedWriteGate> writeGate(std::in_place, WriteStage::rename);
            h.timers->advance(1.0);  // the save's delay
            ASSERT_TRUE(test::waitUntil([] { return ScopedWriteGate::waiting() == 1; }, 10000));
            snapshots.push_back(killedNow(h, "the new settings are written but not in place", old));
            writeGate.reset();
            m.settingsService().waitUntilIdle();
            snapshots.push_back(killedNow(h, "the new settings are in place, the old copy is there", picked));

            h.finishWrites();  // the save's completion
            EXPECT_EQ(mediaList(h), picked.toStdString()) << "the old copy stayed after the save";
            snapshots.push_back(killedNow(h, "the old copy is gone", picked));
        }
        for (const Snapshot& snapshot : snapshots) expectStartAfterKill(place, snapshot);
    }
}

// A save that fails leaves the settings file naming the old copy, which
// stays until a save without it succeeds, here the one at quit. Clearing the
// place works alike; the shared image and a sound keep their path when
// switched off, so that switching back needs no new pick.
TEST(MediaImports, AReplacedCopyGoesOnlyOnceASaveWithoutItSucceeds) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        ModelHarness h;
        FakeChooser* answers = &h.fakeChooser();
        h.writeSettings(startSettings());
        AppModel& m = h.make();
        answers->answers = {pickable(h.dir.path(), place.file), pickable(h.dir.path(), place.file),
                            pickable(h.dir.path(), place.file)};
        const QString first = pickAndSave(h, place);
        ASSERT_FALSE(first.isEmpty());

        place.pick(m);
        ModelHarness::settle();
        const QString second = fileName(place.named(m));
        ASSERT_NE(second, first);
        {
            ScopedWriteFault full(WriteStage::write, ENOSPC);
            h.advance(1.0);
        }
        ASSERT_TRUE(m.saveStatusText());
        EXPECT_TRUE(corvane::test::readAll(h.settingsFile()).contains(first.toUtf8()));
        EXPECT_EQ(mediaFiles(h).size(), 2) << "the copy the file on disk names went";

        place.choose(m);
        h.advance(1.0);
        EXPECT_EQ(mediaList(h), place.keepsPath ? second.toStdString() : "");
        if (!place.keepsPath) continue;

        // Not saved yet when the program quits: the save at quit settles it.
        place.pick(m);
        ModelHarness::settle();
        const QString third = fileName(place.named(m));
        ASSERT_NE(third, second);
        EXPECT_EQ(mediaFiles(h).size(), 2);
        m.shutdown();
        EXPECT_EQ(mediaList(h), third.toStdString());
    }
}

TEST(MediaImports, AnImageSharedByOtherClocksStaysWhenOneDropsIt) {
    ModelHarness h;
    FakeChooser* answers = &h.fakeChooser();
    AppSettings s = startSettings();
    s.clocks.push_back(ClockEntry::makeNew());
    h.writeSettings(s);
    AppModel& m = h.make();
    answers->answers = {pickable(h.dir.path(), "Foto.png")};
    m.chooseDialImage(clockID(m));
    h.settleWrites();
    m.applyClockDesignToAll(clockID(m));
    ASSERT_EQ(m.settings().clocks[1].dialImagePath, m.settings().clocks[0].dialImagePath);

    m.resetClockDesign(clockID(m));
    h.advance(1.0);
    EXPECT_EQ(mediaFiles(h).size(), 1);
    m.resetClockDesign(m.settings().clocks[1].id);
    h.advance(1.0);
    EXPECT_EQ(mediaList(h), "");
}

// A file a change drops, and the next change names again before any save,
// is the user's choice again: no save may delete it.
TEST(MediaImports, ACopyNamedAgainBeforeTheSaveStays) {
    ModelHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.writeSettings(startSettings());
    AppModel& m = h.make();
    answers->answers = {pickable(h.dir.path(), "Foto.png")};
    m.chooseDialImage(clockID(m));
    ModelHarness::settle();
    h.advance(1.0);
    const AppSettings withImage = m.settings();
    m.resetClockDesign(clockID(m));
    h.timers->advance(1.0);  // the save without the image, under way
    m.setSettings(withImage);
    h.finishWrites();
    EXPECT_EQ(mediaFiles(h).size(), 1);
    h.advance(1.0);
    EXPECT_EQ(mediaList(h), fileName(m.settings().clocks[0].dialImagePath).toStdString());
}
