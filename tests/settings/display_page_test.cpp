// The display page's own rows and the default dial gallery.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <chrono>

#include "DisplayHost.h"
#include "HostileFiles.h"
#include "TestWait.h"
#include "platform/AtomicFile.h"
#include "platform/Fonts.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/DesignTile.h"
#include "settings/display/DialGalleryCard.h"
#include "settings/display/DisplayPage.h"
#include "settings/kit/ImportBusyRow.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr int kImage = 8;
const QString kWarning = QStringLiteral("Bilddatei nicht gefunden – das gewählte Design wird angezeigt.");

QString writePng(const QString& path) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    EXPECT_TRUE(image.save(path));
    return path;
}

}  // namespace

TEST(DisplayPage, ModeSmoothDateAndSizeWriteTheSettings) {
    DisplayHost h;
    AppSettings s = ModelHarness::quietSettings();
    s.displayMode = ClockDisplayMode::analog;
    s.smoothSecondHand = true;
    AppModel& m = h.start(s);
    auto* page = h.show(new DisplaySettings(m), QSize(900, 1100));
    EXPECT_TRUE(page->analogButton()->isChecked());
    EXPECT_LT(page->analogButton()->x(), page->digitalButton()->x()) << "Analog stands left of Digital";
    EXPECT_EQ(m.rate(), AppModel::TickRate::fast);

    QTest::mouseClick(page->digitalButton(), Qt::LeftButton);
    EXPECT_EQ(m.settings().displayMode, ClockDisplayMode::digital);
    EXPECT_EQ(m.rate(), AppModel::TickRate::second) << "the fast tick is no longer needed";

    page->dateToggle()->click();
    EXPECT_FALSE(m.settings().showDate);
    m.editSettings([](AppSettings& next) { next.showDate = true; });  // as the general page would
    EXPECT_TRUE(page->dateToggle()->isChecked());

    struct Case {
        double in, stored;
    } sizes[] = {{100.4, 100}, {100.5, 101}, {10, 24}, {999, 320}, {std::nan(""), 120},
                 {std::numeric_limits<double>::infinity(), 120}};
    for (const Case& c : sizes) EXPECT_EQ(DisplaySettings::sliderFontSize(c.in), c.stored) << c.in;
    page->sizeSlider()->setValue(100);
    EXPECT_EQ(m.settings().fontSize, 100);
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("100\u00A0pt"));
}

TEST(DisplayPage, FontFamiliesAreTrimmedAndAMissingOneStaysListed) {
    DisplayHost h;
    AppSettings s = ModelHarness::quietSettings();
    s.fontFamily = QStringLiteral("Gibt Es Nicht Sans");
    AppModel& m = h.start(s);
    auto* page = h.show(new DisplaySettings(m), QSize(900, 1100));
    EXPECT_EQ(page->fontPicker()->currentText(), QStringLiteral("Gibt Es Nicht Sans"));
    EXPECT_EQ(page->preview()->font().family(), DisplaySettings::previewFont(QString()).family())
        << "a family that is not installed previews in the system font";

    page->chooseFamily(QStringLiteral("  DejaVu Sans \n"));
    EXPECT_EQ(m.settings().fontFamily, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(page->fontPicker()->currentText(), QStringLiteral("DejaVu Sans"));
    page->chooseFamily(QStringLiteral(" \t"));
    EXPECT_EQ(m.settings().fontFamily, AppSettings::defaultFontFamily());
}

// The default (the desktop's sans-serif by its generic name) and another
// system's default that this computer lacks are listed, selected and
// previewed as the family the clock draws them in. Choosing that entry again
// changes nothing: the stored name stays and no save follows, so the file
// never flips between the name and what it stands for. A family the user
// chose here is shown as it is.
TEST(DisplayPage, TheDefaultShowsAsTheFamilyItStandsFor) {
    const QStringList families = QFontDatabase::families();
    const QString here = platformDefaultFontFamily();
    ASSERT_TRUE(families.contains(here)) << here.toStdString();
    QString chosen;  // an installed family that is not the default
    for (const QString& f : families)
        if (f != here && !f.startsWith(QLatin1Char('.'))) chosen = f;
    ASSERT_FALSE(chosen.isEmpty());
    QStringList stored{AppSettings::defaultFontFamily(), chosen};
    if (!families.contains(QStringLiteral("Helvetica Neue"))) stored << QStringLiteral("Helvetica Neue");

    for (const QString& family : stored) {
        SCOPED_TRACE(family.toStdString());
        DisplayHost h;
        AppSettings s = ModelHarness::quietSettings();
        s.fontFamily = family;
        AppModel& m = h.start(s);
        EXPECT_EQ(m.settings().fontFamily, family);
        const QString shown = family == chosen ? chosen : here;
        auto* page = h.show(new DisplaySettings(m), QSize(900, 1100));
        QComboBox* picker = page->fontPicker();
        EXPECT_EQ(picker->currentText(), shown);
        EXPECT_EQ(m.fontFamilies().count(shown), 1);
        EXPECT_FALSE(m.fontFamilies().contains(AppSettings::defaultFontFamily()));
        EXPECT_FALSE(m.fontFamilies().contains(QStringLiteral("Helvetica Neue")));
        EXPECT_EQ(page->preview()->font().family(), shown);

        h.settleWrites();
        const ino_t before = ModelHarness::inodeOf(h.settingsFile());
        picker->showPopup();
        QTest::keyClick(picker->view(), Qt::Key_Return);  // the selected entry, chosen again
        EXPECT_FALSE(picker->view()->isVisible());
        EXPECT_EQ(m.settings().fontFamily, family);
        h.advance(AppModel::kSaveDelayMs / 1000.0 + 1);
        h.settleWrites();
        EXPECT_EQ(ModelHarness::inodeOf(h.settingsFile()), before) << "nothing was saved";
        EXPECT_EQ(picker->currentText(), shown);
    }
}

TEST(DialGallery, SelectionFollowsStyleAndImageAndTheImageIsReusedWhileItsFileExists) {
    DisplayHost h;
    FakeChooser* answers = &h.fakeChooser();
    const QString png = writePng(h.dir.filePath(QStringLiteral("alle.png")));
    AppSettings s = ModelHarness::quietSettings();
    s.dialStyle = DialStyle::roman;
    s.dialImagePath = png;
    s.useCustomDial = false;
    AppModel& m = h.start(s);
    auto* card = h.show(new DialGalleryCard(m), QSize(400, 600));
    EXPECT_EQ(card->selectedTile(), int(DialStyle::roman));
    EXPECT_TRUE(card->tile(int(DialStyle::roman))->selected());
    EXPECT_TRUE(card->tile(kImage)->preview()->look().placeholder) << "no image is loaded while it is off";
    EXPECT_FALSE(card->warning()->hasWarning());

    // The stored file is still there: switched on without a dialog, once a
    // look off this thread found it.
    QTest::mouseClick(card->tile(kImage), Qt::LeftButton);
    h.settle();
    EXPECT_TRUE(answers->titles.empty());
    EXPECT_TRUE(m.settings().useCustomDial);
    EXPECT_TRUE(card->tile(kImage)->selected());
    ModelHarness::settle();
    EXPECT_FALSE(card->tile(kImage)->preview()->look().placeholder);

    // A style turns the image off and keeps its path.
    QTest::mouseClick(card->tile(int(DialStyle::night)), Qt::LeftButton);
    EXPECT_EQ(m.settings().dialStyle, DialStyle::night);
    EXPECT_FALSE(m.settings().useCustomDial);
    EXPECT_EQ(m.settings().dialImagePath, png);

    // The file is gone: the tile asks for a new one.
    QFile::remove(png);
    QTest::mouseClick(card->tile(kImage), Qt::LeftButton);
    h.settle();
    ASSERT_EQ(answers->titles.size(), 1u);
    EXPECT_EQ(answers->titles.back(), QStringLiteral("Zifferblatt-Bild auswählen"));
    EXPECT_FALSE(m.settings().useCustomDial) << "a cancelled dialog changes nothing";

    // On without a usable file: selected, and the warning says so.
    m.editSettings([](AppSettings& next) { next.useCustomDial = true; });
    h.settle();
    EXPECT_TRUE(card->tile(kImage)->selected());
    EXPECT_EQ(card->warning()->text(), kWarning);
    m.editSettings([](AppSettings& next) { next.dialImagePath = QString(); });
    EXPECT_EQ(card->warning()->text(), kWarning);

    // "Bild auswählen …" always asks, and a chosen file is used.
    const QString fresh = writePng(h.dir.filePath(QStringLiteral("neu.png")));
    answers->answers.push_back(fresh);
    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    h.settle();  // the copy is made off the main thread
    EXPECT_EQ(answers->titles.size(), 2u);
    ASSERT_TRUE(m.settings().dialImagePath);
    EXPECT_TRUE(QFile::exists(*m.settings().dialImagePath));
    EXPECT_TRUE(m.settings().useCustomDial);
    EXPECT_FALSE(card->warning()->hasWarning());
}

// A shared image that cannot be taken over says why under the image row,
// until the default design changes.
TEST(DialGallery, AFailedImportShowsWhyUnderTheImageRow) {
    DisplayHost h;
    FakeChooser* answers = &h.fakeChooser();
    AppModel& m = h.start(ModelHarness::quietSettings());
    auto* card = h.show(new DialGalleryCard(m), QSize(400, 700));
    EXPECT_FALSE(card->importProblem()->isVisible());

    const QString pipe = h.dir.filePath(QStringLiteral("rohr.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    answers->answers = {pipe};
    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(m.settings().useCustomDial);
    EXPECT_TRUE(card->importProblem()->isVisible());
    EXPECT_EQ(card->importProblem()->text(), m.settingsService().lastError().value_or(QString()));
    EXPECT_TRUE(card->importProblem()->text().startsWith(QStringLiteral("Datei konnte nicht übernommen werden: ")));
    h.shoot(card, "dial-gallery-import-failed");

    // A photo that only bears the name is refused for what it is.
    const QString junk = h.dir.filePath(QStringLiteral("defekt.heic"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, '\x5a'));
    }
    answers->answers = {junk};
    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(m.settings().useCustomDial);
    EXPECT_EQ(card->importProblem()->text(), QStringLiteral("Datei konnte nicht übernommen werden: Das Bild kann nicht "
                                                            "gelesen werden (Unbekanntes oder beschädigtes Bildformat)"));

    QTest::mouseClick(card->tile(int(DialStyle::dots)), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(card->importProblem()->isVisible());

    // A stored path that names something other than a picture says what.
    m.editSettings([&](AppSettings& next) {
        next.dialImagePath = pipe;
        next.useCustomDial = true;
    });
    h.settle();
    EXPECT_EQ(card->warning()->text(), QStringLiteral("Bilddatei konnte nicht gelesen werden (Keine gewöhnliche "
                                                      "Datei) – das gewählte Design wird angezeigt."));
}

// While the picked image is copied, the image row names it and offers to
// cancel; a style chosen meanwhile wins, and neither copy stays.
TEST(DialGallery, WhileAnImageIsCopiedTheRowSaysSoAndTheNextChoiceWins) {
    DisplayHost h;
    FakeChooser* answers = &h.fakeChooser();
    AppModel& m = h.start(ModelHarness::quietSettings());
    auto* card = h.show(new DialGalleryCard(m), QSize(400, 700));
    ImportBusyRow* busy = card->importBusy();
    EXPECT_FALSE(busy->isVisible());
    const QString photo = writePng(h.dir.filePath(QStringLiteral("Foto.png")));
    answers->answers = {photo, photo};
    corvane::testing::ScopedCopyGate gate;
    const auto held = [](int copies) {
        return corvane::test::waitUntil([&] { return corvane::testing::ScopedCopyGate::waiting() == copies; },
                                        10000);
    };

    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(held(1));
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->label()->text(), QStringLiteral("„Foto.png“ wird übernommen …"));
    EXPECT_TRUE(busy->cancelButton()->isVisible());
    EXPECT_TRUE(busy->cancelButton()->focusPolicy() & Qt::TabFocus);
    h.shoot(card, "dial-gallery-copying");

    QTest::mouseClick(card->tile(int(DialStyle::roman)), Qt::LeftButton);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(card->tile(int(DialStyle::roman))->selected());

    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(held(2));
    ASSERT_TRUE(busy->isVisible());
    QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(busy->isVisible());

    gate.open();
    h.settle();
    EXPECT_FALSE(m.settings().useCustomDial);
    EXPECT_EQ(m.settings().dialStyle, DialStyle::roman);
    EXPECT_EQ(m.settings().dialImagePath, std::nullopt);
    EXPECT_TRUE(card->tile(int(DialStyle::roman))->selected());
    EXPECT_FALSE(card->tile(kImage)->selected());
    EXPECT_EQ(corvane::test::entriesOf(h.mediaFolder()), QStringList());
}

// Whether a dial's picture is still there is looked at off the clock's
// thread: on a disk that does not answer, the gallery and a clock's design
// panel follow a change at once and warn once the look finds the picture
// gone; a click on "Eigenes Bild" waits for its look, not the window.
TEST(DialGallery, APicturesLookWaitsOffTheWindow) {
    DisplayHost h;
    FakeChooser* answers = &h.fakeChooser();
    const QString png = writePng(h.dir.filePath(QStringLiteral("bild.png")));
    AppSettings s = ModelHarness::quietSettings();
    s.useCustomDial = true;
    s.dialImagePath = png;
    s.clocks[0].dialImagePath = png;
    AppModel& m = h.start(s);
    auto* card = h.show(new DialGalleryCard(m), QSize(400, 700));
    ClockDesignPanel panel(m, m.settings().clocks[0].id, 0, card);
    h.settle();
    ASSERT_FALSE(card->warning()->hasWarning());
    ASSERT_FALSE(panel.imageWarning()->hasWarning());

    QFile::remove(png);
    {
        ScopedLookGate hung(std::chrono::seconds(5));
        QElapsedTimer took;
        took.start();
        // Any change refreshes both.
        m.editSettings([](AppSettings& next) { next.userName = QStringLiteral("Berta"); });
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_FALSE(card->warning()->hasWarning());
        EXPECT_FALSE(panel.imageWarning()->hasWarning());
        ASSERT_TRUE(test::waitUntil([] { return ScopedLookGate::waiting() > 0; }, 3000));
    }
    ASSERT_TRUE(test::waitUntil(
        [&] { return card->warning()->text() == kWarning && panel.imageWarning()->text() == kWarning; }, 5000));

    // Off, then the tile again: the look finds no file, and the dialog asks.
    m.setDefaultDialStyle(DialStyle::roman);
    {
        ScopedLookGate hung(std::chrono::seconds(5));
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(card->tile(kImage), Qt::LeftButton);
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_TRUE(answers->titles.empty());
    }
    ASSERT_TRUE(test::waitUntil([&] { return answers->titles.size() == 1; }, 5000));
    EXPECT_FALSE(m.settings().useCustomDial);
}
