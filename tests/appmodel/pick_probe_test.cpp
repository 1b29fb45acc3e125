// A picked sound or picture is judged before its copy is kept: what would
// not play or draw is refused with its reason, leaves nothing in "Medien"
// and keeps the choice made before.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "FileBytes.h"
#include "PictureFixtures.h"
#include "appmodel/ModelHarness.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Builds the path of a sound fixture by appending the UTF-8 name to the sound fixtures folder
// under CORVANE_TEST_DATA.
QString soundFixture(const char* name) {
    return QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/") + QString::fromUtf8(name);
}

// Fills `size` bytes by a fixed rule, so every run writes the same file. Byte i is (i * 7919 + 13)
// mod 251, giving values 0 to 250; for example, i = 1 gives 7932 mod 251 = 151.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7919 + 13) % 251);
    return bytes;
}

// Lists the media folder's files sorted by name, hidden and system ones included, so a leftover
// copy shows up in the before/after comparison.
QStringList mediaFiles(const ModelHarness& h) {
    return QDir(h.mediaFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

// Each case first picks a good file and checks that it was taken. It then picks a bad one and
// expects the problem text, the earlier choice and an unchanged media folder.
TEST(PickProbe, APickThatWouldNotPlayOrDrawIsRefusedAndTheChoiceBeforeStays) {
    const SoundSlot slot{SoundSlot::Kind::alarm, 0};
    // Bundles what each chooser needs: how to pick through the chooser, where the chosen path is
    // read back, and where the import problem is reported.
    struct Target {
        std::function<void(AppModel&)> pick;
        std::function<std::optional<QString>(const AppModel&)> chosen, problem;
    };
    // The lambdas capture `slot` by reference, which is fine because `slot` outlives every use
    // inside this test.
    const Target sound{[&](AppModel& m) { m.chooseAlarmSoundFile(slot); },
                       [&](const AppModel& m) { return m.sound(slot)->customFilePath; },
                       [&](const AppModel& m) { return m.soundImportProblem(slot); }};
    const Target shared{[](AppModel& m) { m.chooseSharedDialImage(); },
                        [](const AppModel& m) { return m.settings().dialImagePath; },
                        [](const AppModel& m) { return m.sharedImageImportProblem(); }};
    // Looks up the first clock's id anew on each call rather than holding it.
    const Target clock{[](AppModel& m) { m.chooseDialImage(m.settings().clocks[0].id); },
                       [](const AppModel& m) { return m.settings().clocks[0].dialImagePath; },
                       [](const AppModel& m) { return m.clockImageImportProblem(m.settings().clocks[0].id); }};

    QTemporaryDir pictures;
    test::writePictureFixtures(pictures.path());
    const QByteArray png = test::readAll(pictures.filePath(QStringLiteral("alpha.png")));
    const QByteArray wave = test::readAll(soundFixture("tone.wav"));

    // `target` refers to one of the three Targets above. `make` writes the bad file at the given
    // path, and `reason` is what must follow the fixed prefix in the problem text.
    const struct {
        const char* what;
        const Target& target;
        QString good;  // picked first, and still chosen after
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    } cases[] = {
        {"random bytes as a sound", sound, soundFixture("tone.mp3"), "kaputt.mp3",
         [](const QString& p) { test::writeAll(p, noise(3000)); },
         "„kaputt.mp3“ ist keine lesbare Audiodatei (Unbekanntes oder beschädigtes Audioformat)"},
        {"a sound cut off in its header", sound, soundFixture("tone.ogg"), "kurz.wav",
         [&](const QString& p) { test::writeAll(p, wave.left(30)); },
         "„kurz.wav“ ist keine lesbare Audiodatei (Unbekanntes oder beschädigtes Audioformat)"},
        {"a header without samples", sound, soundFixture("tone.ogg"), "leer.wav",
         [&](const QString& p) { test::writeAll(p, wave.left(44)); },
         "„leer.wav“ ist keine lesbare Audiodatei (Die Datei enthält keine Audiodaten)"},
        {"a huge WAV", sound, soundFixture("tone.flac"), "riesig.wav",
         [&](const QString& p) {
             // Makes a 600 MiB sparse file, 629145600 bytes, whose first 44 bytes are then
             // overwritten with a WAV header. The refusal must therefore come from its size, not
             // its format.
             test::makeSparseFile(p, qint64(600) * 1024 * 1024);
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(wave.left(44));
         },
         "Die Datei ist zu groß (600 MB, höchstens 512 MB)"},
        {"random bytes as a HEIC photo", shared, pictures.filePath(QStringLiteral("mono.png")), "defekt.heic",
         [](const QString& p) { test::writeAll(p, noise(3000)); },
         "Das Bild kann nicht gelesen werden (Unbekanntes oder beschädigtes Bildformat)"},
        {"a PNG claiming 60000 × 60000 pixels", clock, pictures.filePath(QStringLiteral("photo.heic")),
         "gross.png", [](const QString& p) { test::writeAll(p, test::pngClaiming({60000, 60000})); },
         "Das Bild kann nicht gelesen werden (Das Bild ist mit 60000 × 60000 Pixeln zu groß)"},
        {"a PNG cut short", clock, pictures.filePath(QStringLiteral("photo.jpg")), "halb.png",
         [&](const QString& p) { test::writeAll(p, png.left(png.size() - 40)); },
         "Das Bild kann nicht gelesen werden (Die Bilddaten sind beschädigt)"},
    };
    // A fresh harness per case keeps the media folder and settings of one case from reaching the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelHarness h;
        // Taken before make() so that the chooser's answers can be set for each pick.
        FakeChooser* answers = &h.fakeChooser();
        AppModel& m = h.make();
        answers->answers = {c.good};
        c.target.pick(m);
        // Lets the pick's work finish before the problem and the chosen path are read.
        ModelHarness::settle();
        ASSERT_EQ(c.target.problem(m), std::nullopt);
        const std::optional<QString> before = c.target.chosen(m);
        // Only a copy inside the media folder proves the good pick was kept, which the later
        // comparisons rely on.
        ASSERT_TRUE(before && before->startsWith(h.mediaFolder())) << "the good pick was not taken";
        const QStringList media = mediaFiles(h);

        // The bad file sits in the harness folder, outside the media folder, so only a copy made
        // by the import could appear there.
        const QString bad = h.dir.filePath(QString::fromUtf8(c.name));
        c.make(bad);
        answers->answers = {bad};
        c.target.pick(m);
        ModelHarness::settle();
        EXPECT_EQ(c.target.problem(m),
                  QStringLiteral("Datei konnte nicht übernommen werden: ") + QString::fromUtf8(c.reason));
        EXPECT_EQ(c.target.chosen(m), before);
        // The earlier copy must survive the refused pick, not merely its path.
        EXPECT_TRUE(QFile::exists(*before));
        EXPECT_EQ(mediaFiles(h), media) << "the refused copy stayed";
    }
}
