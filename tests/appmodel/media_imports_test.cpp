// Picked files on their way into "Medien": a copy that ends after the user
// chose something else for its place never undoes that choice, a cancelled
// or superseded copy leaves nothing behind, and a copy no setting names any
// more goes at once.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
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

// A copy undisturbed is taken over; the one it replaces, and one the user
// clears, go at once. A file another setting still names stays.
TEST(MediaImports, ACopyNoSettingNamesGoesAtOnce) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        ModelHarness h;
        FakeChooser* answers = &h.fakeChooser();
        h.writeSettings(startSettings());
        AppModel& m = h.make();
        answers->answers = {pickable(h.dir.path(), place.file), pickable(h.dir.path(), place.file)};

        place.pick(m);
        h.settleWrites();
        const std::optional<QString> first = place.named(m);
        ASSERT_TRUE(first);
        EXPECT_EQ(mediaList(h), QFileInfo(*first).fileName().toStdString());

        place.pick(m);
        h.settleWrites();
        const std::optional<QString> second = place.named(m);
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        EXPECT_EQ(mediaList(h), QFileInfo(*second).fileName().toStdString());

        // The shared image and a sound keep their path when switched off,
        // so that switching back needs no new pick.
        place.choose(m);
        EXPECT_EQ(mediaFiles(h).size(), place.keepsPath ? 1 : 0);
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
    EXPECT_EQ(mediaFiles(h).size(), 1);
    m.resetClockDesign(m.settings().clocks[1].id);
    EXPECT_EQ(mediaList(h), "");
}
