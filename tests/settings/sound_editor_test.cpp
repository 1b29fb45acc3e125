// The sound editor on a model with fake sound: what each control writes,
// what it shows for every source, and the shared preview channel.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <functional>

#include "HostileFiles.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "model/SettingsService.h"
#include "platform/AtomicFile.h"
#include "settings/SoundEditor.h"
#include "settings/kit/ImportBusyRow.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

struct EditorHarness : ModelHarness {
    QWidget host;
    QVBoxLayout* layout = new QVBoxLayout(&host);

    SoundEditor* add(SoundSlot slot) {
        auto* editor = new SoundEditor(*model, slot);
        layout->addWidget(editor);
        return editor;
    }
    // An editor of `slot` on its own file, on screen.
    SoundEditor* showFileEditor(SoundSlot slot) {
        SoundEditor* editor = add(slot);
        editSound(slot, [](SoundSettings& s) { s.source = SoundSource::customFile; });
        host.show();
        settle();
        return editor;
    }
    const SoundSettings& sound(SoundSlot slot) { return *model->sound(slot); }
    void editSound(SoundSlot slot, const std::function<void(SoundSettings&)>& f) {
        model->editSettings([&](AppSettings& s) {
            f(slot.kind == SoundSlot::Kind::alarm ? s.alarms[std::size_t(slot.index)].sound
                                                  : s.countdowns[std::size_t(slot.index)].sound);
        });
    }
    void pick(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        settle();
    }
};

const SoundSlot kCountdown1{SoundSlot::Kind::countdown, 1};
const SoundSlot kAlarm0{SoundSlot::Kind::alarm, 0};

}  // namespace

TEST(SoundEditor, EachControlWritesItsFieldOfTheSlotAlone) {
    EditorHarness h;
    h.make();
    SoundEditor* editor = h.add(kCountdown1);
    const AppSettings before = h.model->settings();

    // Source entries in their order, each with the value it stands for.
    QComboBox* source = editor->sourcePicker();
    ASSERT_EQ(source->count(), 3);
    const std::pair<const char*, SoundSource> entries[] = {{"Systemklang", SoundSource::system},
                                                           {"Eigene MP3-Datei", SoundSource::customFile},
                                                           {"Integrierter Standardalarm", SoundSource::builtIn}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source->itemText(i), QString::fromUtf8(entries[i].first));
        h.pick(source, i);
        EXPECT_EQ(h.sound(kCountdown1).source, entries[i].second);
    }
    editor->volumeSlider()->setValue(0);
    h.settle();
    EXPECT_EQ(h.sound(kCountdown1).volume, 0);
    EXPECT_EQ(editor->volumeText()->text(), QStringLiteral("0\u00A0%"));
    editor->loopBox()->click();
    EXPECT_EQ(h.sound(kCountdown1).loop, !before.countdowns[1].sound.loop);

    // Nothing but that one sound changed.
    AppSettings expected = before;
    expected.countdowns[1].sound = h.sound(kCountdown1);
    EXPECT_EQ(h.model->settings(), expected);

    // And the editor follows a change made elsewhere.
    h.editSound(kCountdown1, [](SoundSettings& s) { s.volume = 55; s.loop = true; });
    h.settle();
    EXPECT_EQ(editor->volumeSlider()->value(), 55);
    EXPECT_EQ(editor->volumeText()->text(), QStringLiteral("55\u00A0%"));
    EXPECT_TRUE(editor->loopBox()->isChecked());
}

TEST(SoundEditor, ShowsWhatEachSourceNeedsAndWhyItWouldFallBack) {
    EditorHarness h;
    h.make();
    SoundEditor* editor = h.add(kAlarm0);
    h.host.show();

    // Built-in tone: the caption, nothing else, no warning.
    h.editSound(kAlarm0, [](SoundSettings& s) { s.source = SoundSource::builtIn; });
    h.settle();
    EXPECT_TRUE(editor->builtInCaption()->isVisible());
    EXPECT_FALSE(editor->systemSoundPicker()->isVisible());
    EXPECT_FALSE(editor->fileLabel()->isVisible());
    EXPECT_FALSE(editor->warningShown());

    // Own file without a file.
    h.editSound(kAlarm0, [](SoundSettings& s) {
        s.source = SoundSource::customFile;
        s.customFilePath.reset();
    });
    h.settle();
    EXPECT_TRUE(editor->fileLabel()->isVisible());
    EXPECT_TRUE(editor->browseButton()->isVisible());
    EXPECT_EQ(editor->fileLabel()->toolTip(), QString());
    EXPECT_EQ(editor->fileLabel()->accessibleName(), QStringLiteral("Keine Datei ausgewählt"));
    EXPECT_TRUE(editor->warningShown());
    EXPECT_EQ(editor->warning()->text(), AudioService::fallbackWarning(h.sound(kAlarm0)).value());

    // Own file that is gone: its name, its path as help, the warning.
    h.editSound(kAlarm0, [&](SoundSettings& s) { s.customFilePath = h.dir.path() + "/weg/wecker.mp3"; });
    h.settle();
    EXPECT_EQ(editor->fileLabel()->toolTip(), h.dir.path() + "/weg/wecker.mp3");
    EXPECT_TRUE(editor->warning()->text().startsWith(QStringLiteral("Datei nicht gefunden")));

    // A stored system sound no folder holds comes first in the list, shown,
    // and warned about; the real sounds follow.
    h.editSound(kAlarm0, [](SoundSettings& s) {
        s.source = SoundSource::system;
        s.systemSoundName = QStringLiteral("Nirgends.aiff");
    });
    h.settle();
    QComboBox* list = editor->systemSoundPicker();
    EXPECT_TRUE(list->isVisible());
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Nirgends"));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->count(), AudioService::systemSounds().size() + 1);
    EXPECT_TRUE(editor->warningShown());
    EXPECT_TRUE(editor->warning()->text().startsWith(QStringLiteral("Systemklang nicht vorhanden")));
}

TEST(SoundEditor, TwoEditorsShareThePreviewChannel) {
    EditorHarness h;
    h.make();
    SoundEditor* alarm = h.add(kAlarm0);
    SoundEditor* countdown = h.add(kCountdown1);
    for (SoundSlot slot : {kAlarm0, kCountdown1})
        h.editSound(slot, [](SoundSettings& s) { s.source = SoundSource::builtIn; });
    h.settle();
    const QString play = QStringLiteral("▶  Testen");
    const QString stop = QStringLiteral("■  Stopp");
    EXPECT_EQ(alarm->testButton()->text(), play);

    alarm->testButton()->click();
    h.settle();
    EXPECT_EQ(alarm->testButton()->text(), stop);
    EXPECT_EQ(countdown->testButton()->text(), play);

    countdown->testButton()->click();
    h.settle();
    EXPECT_EQ(alarm->testButton()->text(), play) << "the other editor took the channel";
    EXPECT_EQ(countdown->testButton()->text(), stop);

    countdown->testButton()->click();
    h.settle();
    EXPECT_EQ(countdown->testButton()->text(), play);
    EXPECT_FALSE(h.model->audio().isOwner(AudioChannel::preview, kCountdown1.id()));
}

TEST(SoundEditor, BrowseStoresTheImportedCopy) {
    EditorHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.make();
    SoundEditor* editor = h.add(kCountdown1);
    const QString picked = h.dir.path() + "/klingel.wav";
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), picked));
    answers->answers.push_back(picked);
    h.editSound(kCountdown1, [](SoundSettings& s) { s.source = SoundSource::customFile; });
    editor->browseButton()->click();
    h.settleWrites();
    const SoundSettings& s = h.sound(kCountdown1);
    ASSERT_TRUE(s.customFilePath.has_value());
    EXPECT_TRUE(s.customFilePath->startsWith(h.mediaFolder()));
    EXPECT_EQ(editor->fileLabel()->toolTip(), QStringLiteral("klingel.wav"));
}

// The file row names the file the user picked, "Lang.wav", not its copy
// "ton-Lang-A1B2C3.wav", and so does its tooltip; the settings keep the
// copy's path.
TEST(SoundEditor, TheFileRowNamesThePickedFileNotItsCopy) {
    EditorHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.make();
    h.host.resize(600, 400);
    SoundEditor* editor = h.showFileEditor(kAlarm0);
    for (const char* name : {"Lang.wav", "Mein-Wecker-2.wav", "Morgens um 6 - laut.wav", "ton-X-ABCDEF.wav"}) {
        SCOPED_TRACE(name);
        const QString picked = h.dir.path() + QStringLiteral("/") + QString::fromUtf8(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), picked));
        answers->answers = {picked};
        editor->browseButton()->click();
        h.settleWrites();
        const std::optional<QString>& stored = h.sound(kAlarm0).customFilePath;
        ASSERT_TRUE(stored.has_value());
        const QFileInfo copy(*stored);
        EXPECT_EQ(copy.absolutePath(), QFileInfo(h.mediaFolder()).absoluteFilePath());
        EXPECT_TRUE(copy.fileName().startsWith(QStringLiteral("ton-") + QFileInfo(picked).completeBaseName() + "-"))
            << copy.fileName().toStdString();
        // Shown whole, as painted, and to a screen reader.
        EXPECT_EQ(editor->fileLabel()->text(), QString::fromUtf8(name));
        EXPECT_EQ(editor->fileLabel()->accessibleName(), QString::fromUtf8(name));
        EXPECT_EQ(editor->fileLabel()->toolTip(), QString::fromUtf8(name));
        // And saved as the copy.
        h.advance(1.0);
        h.settleWrites();
        EXPECT_EQ(SettingsService(h.paths).load().settings.alarms[0].sound.customFilePath, stored);
    }

    // A path that is no copy of the program's shows its own name, whatever
    // it looks like, and where it lies.
    const QString media = h.mediaFolder();
    struct Case {
        QString path;
        const char* shown;
        bool copy;
    } cases[] = {{media + "/ton-Lang-A1B2C3.wav", "Lang.wav", true},
                 {media + "/zifferblatt-Bild-A1B2C3.png", "Bild.png", true},
                 {media + "/ton-Lang-a1b2c3.wav", "ton-Lang-a1b2c3.wav", false},
                 {media + "/Lang.wav", "Lang.wav", false},
                 {h.dir.path() + "/ton-Lang-A1B2C3.wav", "ton-Lang-A1B2C3.wav", false},
                 {"/musik/ton-Lang-A1B2C3.wav", "ton-Lang-A1B2C3.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        h.editSound(kAlarm0, [&](SoundSettings& s) { s.customFilePath = c.path; });
        h.settle();
        EXPECT_EQ(editor->fileLabel()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(editor->fileLabel()->toolTip(), c.copy ? QString::fromUtf8(c.shown) : c.path);
    }
}

// "▶  Testen" without audio output says so under the editor that tried,
// until a test plays; the text is what the user reads.
TEST(SoundEditor, ATestThatCannotPlayShowsWhyUntilOnePlays) {
    EditorHarness h;
    h.make();
    SoundEditor* alarm = h.add(kAlarm0);
    SoundEditor* countdown = h.add(kCountdown1);
    h.host.show();
    for (SoundSlot slot : {kAlarm0, kCountdown1})
        h.editSound(slot, [](SoundSettings& s) { s.source = SoundSource::builtIn; });
    h.settle();
    EXPECT_FALSE(alarm->previewProblem()->isVisible());

    h.sounds->tone.acceptsPlay = false;
    alarm->testButton()->click();
    h.settle();
    EXPECT_EQ(alarm->testButton()->text(), QStringLiteral("▶  Testen"));
    EXPECT_TRUE(alarm->previewProblem()->isVisible());
    EXPECT_EQ(alarm->previewProblem()->text(), QStringLiteral("Audioausgabe nicht möglich."));
    EXPECT_FALSE(countdown->previewProblem()->isVisible());
    EXPECT_GT(alarm->previewProblem()->height(), 0);

    h.editSound(kAlarm0, [](SoundSettings& s) { s.volume = 40; });  // editing is not a test
    h.settle();
    EXPECT_TRUE(alarm->previewProblem()->isVisible());

    // Where the output knows why, the test says so, as an alert would.
    h.output.absent = OutputState::noServer;
    alarm->testButton()->click();
    h.settle();
    EXPECT_EQ(alarm->previewProblem()->text(), QStringLiteral("Audioausgabe nicht möglich: kein Soundserver erreichbar."));
    h.output.absent = OutputState::audible;

    // A test the output turns down a moment after it started says so then.
    h.sounds->tone.acceptsPlay = true;
    h.sounds->tone.refusesLater = true;
    h.sounds->refusal = QStringLiteral("der Soundserver nimmt die Wiedergabe nicht an");
    countdown->testButton()->click();
    h.settle();
    h.settle();
    EXPECT_EQ(countdown->testButton()->text(), QStringLiteral("▶  Testen"));
    EXPECT_EQ(countdown->previewProblem()->text(),
              QStringLiteral("Audioausgabe nicht möglich: der Soundserver nimmt die Wiedergabe nicht an."));
    h.sounds->tone.refusesLater = false;
    h.sounds->tone.acceptsPlay = false;
    h.sounds->refusal.clear();

    // A broken own file with no output at all: why the file failed is not
    // swallowed by the tone's failure.
    const QString broken = h.dir.path() + QStringLiteral("/kaputt.mp3");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID3");
    }
    h.sounds->answerFile(broken,
                         FakeSoundPlayerFactory::Answer::givesNothing(SoundFileFault::unreadable,
                                                                              QStringLiteral("Ungültige Daten")));
    h.editSound(kAlarm0, [&](SoundSettings& s) {
        s.source = SoundSource::customFile;
        s.customFilePath = broken;
    });
    h.settle();
    QTest::mouseClick(alarm->testButton(), Qt::LeftButton);
    h.settle();
    EXPECT_EQ(alarm->testButton()->text(), QStringLiteral("▶  Testen"));
    EXPECT_TRUE(alarm->previewProblem()->isVisible());
    EXPECT_EQ(alarm->previewProblem()->text(),
              QStringLiteral("Audiodatei konnte nicht gelesen werden (Ungültige Daten) – Standardalarm wird verwendet. "
                             "Auch der Standardalarm kann nicht abgespielt werden: Audioausgabe nicht möglich."));

    h.sounds->tone.acceptsPlay = true;
    countdown->testButton()->click();
    h.settle();
    EXPECT_FALSE(alarm->previewProblem()->isVisible());
    EXPECT_FALSE(countdown->previewProblem()->isVisible());
}

// A test that plays to no one (the server stopped answering) stays a test
// that runs, "■  Stopp", and says why under its editor until its sound is
// heard; a warning shown before comes back then.
TEST(SoundEditor, ATestThatPlaysToNoOneSaysSoUntilItIsHeard) {
    EditorHarness h;
    h.make();
    SoundEditor* alarm = h.add(kAlarm0);
    h.host.show();
    // A file that turns out unreadable: the tone plays, with its warning.
    const QString broken = h.dir.path() + QStringLiteral("/kaputt.mp3");
    h.sounds->answerFile(broken, FakeSoundPlayerFactory::Answer::givesNothing(SoundFileFault::unreadable,
                                                                               QStringLiteral("Ungültige Daten")));
    h.editSound(kAlarm0, [&](SoundSettings& s) {
        s.source = SoundSource::customFile;
        s.customFilePath = broken;
    });
    h.settle();
    alarm->testButton()->click();
    h.settle();
    const QString fellBack =
        QStringLiteral("Audiodatei konnte nicht gelesen werden (Ungültige Daten) – Standardalarm wird verwendet.");
    EXPECT_EQ(alarm->testButton()->text(), QStringLiteral("■  Stopp"));
    EXPECT_EQ(alarm->previewProblem()->text(), fellBack);
    FakeSoundPlayer* tone = h.sounds->last();
    EXPECT_EQ(tone->title(), QStringLiteral("Tontest Wecker 1"));

    tone->hear(Hearing::unheard, QStringLiteral("der Soundserver antwortet nicht"));
    h.settle();
    EXPECT_EQ(alarm->testButton()->text(), QStringLiteral("■  Stopp"));
    EXPECT_TRUE(alarm->previewProblem()->isVisible());
    EXPECT_EQ(alarm->previewProblem()->text(),
              QStringLiteral("Audioausgabe nicht möglich: der Soundserver antwortet nicht."));
    tone->hear(Hearing::pending);
    h.settle();
    EXPECT_EQ(alarm->previewProblem()->text(),
              QStringLiteral("Audioausgabe nicht möglich: der Soundserver antwortet nicht."))
        << "not heard yet";
    tone->hear(Hearing::heard);
    h.settle();
    EXPECT_EQ(alarm->previewProblem()->text(), fellBack);
    EXPECT_EQ(alarm->testButton()->text(), QStringLiteral("■  Stopp"));
}

// A file that cannot be taken over (a pipe, a file that cannot be read, one
// gone meanwhile) says why under the file row, and only there; the next
// good pick removes the line.
TEST(SoundEditor, AFailedImportShowsWhyUnderTheFileRowUntilAGoodPick) {
    EditorHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.make();
    SoundEditor* editor = h.add(kCountdown1);
    SoundEditor* neighbour = h.add(kAlarm0);
    h.editSound(kCountdown1, [](SoundSettings& s) { s.source = SoundSource::customFile; });
    h.host.show();
    h.settle();
    ASSERT_FALSE(editor->importProblemShown());

    const QString pipe = h.dir.path() + QStringLiteral("/rohr.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString locked = h.dir.path() + QStringLiteral("/gesperrt.mp3");
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID3");
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    std::vector<std::pair<const char*, QString>> bad{{"a pipe", pipe},
                                                     {"a file gone meanwhile", h.dir.path() + QStringLiteral("/weg.mp3")}};
    const QString junk = h.dir.path() + QStringLiteral("/kaputt.mp3");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, '\x5a'));
    }
    bad.emplace_back("random bytes named as a sound", junk);
    // Root reads every file whatever its mode.
    if (::access(QFile::encodeName(locked).constData(), R_OK) != 0) bad.emplace_back("an unreadable file", locked);
    // A film, far more than the player keeps; sparse, it takes no room.
    const QString film = h.dir.path() + QStringLiteral("/Urlaubsfilm.mp4");
    {
        QFile f(film);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(4) * 1024 * 1024 * 1024));
    }
    bad.emplace_back("a file too large to play", film);

    const AppSettings before = h.model->settings();
    for (const auto& [what, path] : bad) {
        SCOPED_TRACE(what);
        answers->answers = {path};
        QTest::mouseClick(editor->browseButton(), Qt::LeftButton);
        h.settle();
        EXPECT_EQ(h.model->settings(), before);
        ASSERT_TRUE(editor->importProblemShown());
        EXPECT_TRUE(editor->importProblem()->isVisible());
        EXPECT_TRUE(editor->importProblem()->text().startsWith(QStringLiteral("Datei konnte nicht übernommen werden: ")))
            << editor->importProblem()->text().toStdString();
        EXPECT_EQ(editor->importProblem()->text(), h.model->settingsService().lastError().value_or(QString()));
        EXPECT_EQ(editor->fileLabel()->text(), QStringLiteral("Keine Datei ausgewählt"));
        EXPECT_FALSE(neighbour->importProblemShown());
    }
    // The last one read as the user reads it, size and bound included.
    EXPECT_EQ(editor->importProblem()->text(), QStringLiteral("Datei konnte nicht übernommen werden: Die Datei ist zu "
                                                              "groß (4 GB, höchstens 512 MB)"));
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    h.host.grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/sound-editor-file-too-large.png"));

    const QString good = h.dir.path() + QStringLiteral("/klingel.wav");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), good));
    answers->answers = {good};
    QTest::mouseClick(editor->browseButton(), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(editor->importProblemShown());
    EXPECT_FALSE(editor->importProblem()->isVisible());
    EXPECT_EQ(editor->fileLabel()->toolTip(), QStringLiteral("klingel.wav"));
}

// A new pick is news of its own: from the moment its copy starts, the
// refusal of the pick before it is gone, and only what becomes of the new
// one is said.
TEST(SoundEditor, ANewPickClearsTheRefusalOfTheOneBefore) {
    EditorHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.make();
    SoundEditor* editor = h.showFileEditor(kAlarm0);
    const QString junk = h.dir.path() + QStringLiteral("/kaputt.mp3");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, '\x5a'));
    }
    const QString good = h.dir.path() + QStringLiteral("/Lang.wav");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), good));
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "the new pick is taken" : "the new pick is refused too");
        answers->answers = {junk};
        editor->browseButton()->click();
        h.settle();
        ASSERT_TRUE(editor->importProblemShown());
        const QString refusal = editor->importProblem()->text();

        answers->answers = {succeeds ? good : junk};
        corvane::testing::ScopedCopyGate gate;
        editor->browseButton()->click();
        ASSERT_TRUE(
            corvane::test::waitUntil([] { return corvane::testing::ScopedCopyGate::waiting() == 1; }, 10000));
        EXPECT_TRUE(editor->importBusy()->isVisible());
        EXPECT_FALSE(editor->importProblemShown());
        EXPECT_FALSE(editor->importProblem()->isVisible());
        EXPECT_EQ(h.model->soundImportProblem(kAlarm0), std::nullopt);

        gate.open();
        h.settle();
        EXPECT_FALSE(editor->importBusy()->isVisible());
        EXPECT_EQ(editor->importProblemShown(), !succeeds);
        if (!succeeds) {
            EXPECT_EQ(editor->importProblem()->text(), refusal);
        }
    }
}

// While the picked sound is copied, the file row names it and offers to
// cancel; the built-in tone chosen meanwhile stays chosen.
TEST(SoundEditor, WhileASoundIsCopiedTheRowSaysSoAndTheNextChoiceWins) {
    EditorHarness h;
    FakeChooser* answers = &h.fakeChooser();
    h.make();
    SoundEditor* editor = h.showFileEditor(kAlarm0);
    ImportBusyRow* busy = editor->importBusy();
    EXPECT_FALSE(busy->isVisible());
    const QString picked = h.dir.path() + QStringLiteral("/Morgenstimmung.wav");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), picked));
    answers->answers = {picked};
    corvane::testing::ScopedCopyGate gate;

    editor->browseButton()->click();
    ASSERT_TRUE(
        corvane::test::waitUntil([] { return corvane::testing::ScopedCopyGate::waiting() == 1; }, 10000));
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->label()->text(), QStringLiteral("„Morgenstimmung.wav“ wird übernommen …"));
    EXPECT_TRUE(busy->cancelButton()->isVisible());

    // As the list does it; no settling, which would wait for the held copy.
    const int builtIn = editor->sourcePicker()->findData(int(SoundSource::builtIn));
    editor->sourcePicker()->setCurrentIndex(builtIn);
    Q_EMIT editor->sourcePicker()->activated(builtIn);
    EXPECT_FALSE(busy->isVisible());

    gate.open();
    h.settle();
    EXPECT_EQ(h.sound(kAlarm0).source, SoundSource::builtIn);
    EXPECT_EQ(h.sound(kAlarm0).customFilePath, std::nullopt);
    EXPECT_EQ(editor->sourcePicker()->currentIndex(), builtIn);
    EXPECT_EQ(corvane::test::entriesOf(h.mediaFolder()), QStringList());

    // Back on the own file: nothing is being copied there any more.
    h.editSound(kAlarm0, [](SoundSettings& s) { s.source = SoundSource::customFile; });
    EXPECT_FALSE(busy->isVisible());
}

// The warning under the choice looks at the file off the clock's thread: on
// a disk that does not answer the editor follows a change at once, and the
// warning comes once the look has its answer.
TEST(SoundEditor, TheFallbackWarningWaitsForItsLookNotTheWindow) {
    const struct {
        const char* what;
        std::function<void(SoundSettings&, const QString& folder)> choose;
        const char* warning;
    } cases[] = {
        {"an own file that is gone",
         [](SoundSettings& s, const QString& folder) {
             s.source = SoundSource::customFile;
             s.customFilePath = folder + QStringLiteral("/weg/wecker.mp3");
         },
         "Datei nicht gefunden"},
        {"a system sound no folder holds",
         [](SoundSettings& s, const QString&) {
             s.source = SoundSource::system;
             s.systemSoundName = QStringLiteral("Nirgends.oga");
         },
         "Systemklang nicht vorhanden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorHarness h;
        h.make();
        SoundEditor* editor = h.add(kAlarm0);
        h.host.show();
        h.settle();
        ASSERT_FALSE(editor->warningShown());

        ScopedLookGate hung(std::chrono::seconds(5));
        QElapsedTimer took;
        took.start();
        h.editSound(kAlarm0, [&](SoundSettings& s) { c.choose(s, h.dir.path()); });
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_FALSE(editor->warningShown());
        ASSERT_TRUE(test::waitUntil([] { return ScopedLookGate::waiting() > 0; }, 3000));

        hung.open();
        ASSERT_TRUE(test::waitUntil([&] { return editor->warningShown(); }, 5000));
        EXPECT_TRUE(editor->warning()->text().startsWith(QString::fromUtf8(c.warning)))
            << editor->warning()->text().toStdString();
    }
}
