// A file picked in the settings window is copied while the window stays in
// use: the row that says so fits where it stands and moves nothing else, the
// keyboard comes back to the control that picked, a refusal is brought into
// view, and a new pick is not shown under the refusal of the one before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "FileBytes.h"
#include "SettingsHarness.h"
#include "TestWait.h"
#include "platform/AtomicFile.h"
#include "settings/AlarmsPage.h"
#include "settings/SoundEditor.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/ClocksCard.h"
#include "settings/display/DesignTile.h"
#include "settings/display/DialGalleryCard.h"
#include "settings/display/DisplayPage.h"
#include "settings/kit/ImportBusyRow.h"
#include "settings/kit/ColorButton.h"
#include "shell/PaintedText.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::test::waitUntil;

namespace {

constexpr int kClockImageTile = 9;

// Runs what is posted, layouts included, without waiting for copies held at
// the gate (settle() would).
void pump() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

QString soundFile(const QString& folder, const QString& name) {
    const QString path = folder + QStringLiteral("/") + name;
    EXPECT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/tone.wav"), path));
    return path;
}

QString pngFile(const QString& folder, const QString& name) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + QStringLiteral("/") + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QString junkFile(const QString& folder, const QString& name) {
    const QString path = folder + QStringLiteral("/") + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, '\x5a'));
    return path;
}

QPoint where(const QWidget* w, const QWidget* in) { return w->mapTo(in, QPoint()); }

std::string describe(const QWidget* w) {
    QString name = w->accessibleName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && name.isEmpty()) name = b->text();
    return (QLatin1String(w->metaObject()->className()) + QStringLiteral(" \"") + name + u'"').toStdString();
}

// As the harness shoots, without waiting for the copies held at the gate.
void shoot(QWidget* what, const char* name) {
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    what->grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/") + QLatin1String(name) + ".png");
}

// The page's scroll position and where each of `widgets` stands in the
// window.
struct Still {
    int scroll = 0;
    std::vector<QPoint> places;
    bool operator==(const Still&) const = default;
};
void PrintTo(const Still& s, std::ostream* out) {
    *out << "scrolled " << s.scroll << ", at";
    for (const QPoint& p : s.places) *out << " " << p.x() << "," << p.y();
}
Still stillOf(SettingsHarness& h, std::initializer_list<const QWidget*> widgets) {
    Still s{h.root->view()->scrollArea()->verticalScrollBar()->value(), {}};
    for (const QWidget* w : widgets) s.places.push_back(where(w, h.root.get()));
    return s;
}

}  // namespace

// At 940×640 the copy of a sound picked for Wecker 2 changes nothing of the
// page but Wecker 2's card: the busy row fits the card's column, the cards
// stay in two columns, and the view stays where the user had it while the
// copy runs, when it is cancelled and when it ends.
TEST(ImportRows, ACopyOnTheAlarmsPageMovesNothing) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ended");
        SettingsHarness h;
        FakeChooser* answers = &h.fakeChooser();
        AppSettings s = SettingsHarness::quietSettings();
        s.alarms[1].sound.source = SoundSource::customFile;
        h.open(s, SettingsCategory::alarms, {940, 640});
        auto* page = static_cast<AlarmsPage*>(h.page());
        AlarmCard* left = page->card(0);
        AlarmCard* right = page->card(1);
        SoundEditor* editor = right->soundEditor();
        QScrollArea* scroll = h.root->view()->scrollArea();
        // Scrolled down to Wecker 2, as the user would.
        scroll->verticalScrollBar()->setValue(where(right, scroll->widget()).y());
        h.settle();
        ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
        ASSERT_EQ(where(left, page).y(), where(right, page).y()) << "two columns to start with";
        const Still before = stillOf(h, {left, right, page->card(2), editor->browseButton()});

        answers->answers = {soundFile(h.dir.path(), QStringLiteral("Grosser Wecker mit langem Namen.wav"))};
        ScopedCopyGate gate;
        editor->browseButton()->click();
        ASSERT_TRUE(waitUntil([] { return ScopedCopyGate::waiting() == 1; }, 10000));
        pump();
        ImportBusyRow* busy = editor->importBusy();
        ASSERT_TRUE(busy->isVisible());
        shoot(h.root.get(), "import-rows-alarm-copying");
        // Wecker 3 may move down under the taller card; nothing above it.
        const Still copying = stillOf(h, {left, right, editor->browseButton()});
        EXPECT_EQ(copying.scroll, before.scroll);
        EXPECT_EQ(copying.places, std::vector<QPoint>({before.places[0], before.places[1], before.places[3]}));
        EXPECT_EQ(where(left, page).y(), where(right, page).y()) << "the cards stacked";
        // The row stays inside the card's column, with its whole name.
        const QRect row(where(busy, right), busy->size());
        EXPECT_LE(row.right(), right->width() - 14);
        EXPECT_LE(where(busy->cancelButton(), right).x() + busy->cancelButton()->width(), right->width() - 14);
        EXPECT_GE(busy->label()->height(), busy->label()->heightForWidth(busy->label()->width()));

        if (cancel) {
            QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
            gate.open();
        } else {
            gate.open();
        }
        h.settle();
        pump();
        EXPECT_FALSE(busy->isVisible());
        if (cancel) {
            EXPECT_EQ(stillOf(h, {left, right, page->card(2), editor->browseButton()}), before);
        } else {
            // The file row now names the file, which may take its button
            // beside it: what lies below may move up, nothing else.
            EXPECT_EQ(stillOf(h, {left, right}), (Still{before.scroll, {before.places[0], before.places[1]}}));
            EXPECT_EQ(editor->fileLabel()->accessibleName(), QStringLiteral("Grosser Wecker mit langem Namen.wav"));
        }
    }
}

// "Abbrechen" of a running copy, reached with Tab and pressed with Space,
// gives the keyboard back to the control that picked the file, in each place
// a file is picked: not to whatever comes next in the window (the sidebar's
// "Allgemein", a control of another card that scrolls the page).
TEST(ImportRows, AbbrechenGivesTheKeyboardBackToThePicker) {
    enum class Place { gallery, alarmSound, clockPanel };
    const std::pair<Place, const char*> places[] = {
        {Place::gallery, "the default dial's picture"}, {Place::alarmSound, "Wecker 2's sound"},
        {Place::clockPanel, "a clock's own picture"}};
    for (const auto& [place, what] : places) {
        SCOPED_TRACE(what);
        SettingsHarness h;
        FakeChooser* answers = &h.fakeChooser();
        AppSettings s = SettingsHarness::quietSettings();
        s.alarms[1].sound.source = SoundSource::customFile;
        h.open(s, place == Place::alarmSound ? SettingsCategory::alarms : SettingsCategory::display, {940, 640});
        QApplication::setActiveWindow(h.root.get());
        QAbstractButton* picker = nullptr;
        ImportBusyRow* busy = nullptr;
        ClockDesignPanel* panel = nullptr;
        switch (place) {
            case Place::gallery: {
                DialGalleryCard* gallery = static_cast<DisplaySettings*>(h.page())->galleryCard();
                picker = gallery->chooseButton();
                busy = gallery->importBusy();
                answers->answers = {pngFile(h.dir.path(), QStringLiteral("Urlaub.png"))};
                break;
            }
            case Place::alarmSound: {
                SoundEditor* editor = static_cast<AlarmsPage*>(h.page())->card(1)->soundEditor();
                picker = editor->browseButton();
                busy = editor->importBusy();
                answers->answers = {soundFile(h.dir.path(), QStringLiteral("Lang.wav"))};
                break;
            }
            case Place::clockPanel: {
                ClockDesignButton* button =
                    static_cast<DisplaySettings*>(h.page())->clocksCard()->row(0)->designButton();
                button->openPanel();
                h.settle();
                panel = button->panel();
                QApplication::setActiveWindow(panel);
                picker = panel->tile(kClockImageTile);
                busy = panel->importBusy();
                answers->answers = {pngFile(h.dir.path(), QStringLiteral("Urlaub.png"))};
                break;
            }
        }
        ASSERT_NE(picker, nullptr);
        h.root->view()->scrollArea()->ensureWidgetVisible(picker);
        h.settle();

        ScopedCopyGate gate;
        picker->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([] { return ScopedCopyGate::waiting() == 1; }, 10000));
        pump();
        ASSERT_TRUE(busy->isVisible());
        // Tab from the picker reaches "Abbrechen".
        QWidget* at = picker;
        for (int i = 0; i < 10 && at != busy->cancelButton(); ++i) {
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
        }
        ASSERT_EQ(at, busy->cancelButton());
        const int scrolled = h.root->view()->scrollArea()->verticalScrollBar()->value();
        QTest::keyClick(at, Qt::Key_Space);
        gate.open();
        h.settle();
        EXPECT_FALSE(busy->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), picker)
            << "the focus went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
        EXPECT_EQ(h.root->view()->scrollArea()->verticalScrollBar()->value(), scrolled);
        if (panel) panel->hide();
    }
}

// After a pick, by mouse or by keyboard, the keyboard is on the control
// that picked, whatever had it before, and "Abbrechen" of the copy is next
// with Tab: Tab and Space there stop the copy and change nothing else. A
// colour button keeps the keyboard once its dialog is gone.
TEST(ImportRows, APickLeavesTheKeyboardOnThePickerWithAbbrechenNext) {
    enum class Place { panelImage, galleryTile, galleryButton, sound, panelColour, pageColour };
    const std::pair<Place, const char*> places[] = {
        {Place::panelImage, "the design panel's \"Eigenes Bild\""},
        {Place::galleryTile, "the gallery's \"Eigenes Bild\""},
        {Place::galleryButton, "the gallery's \"Bild auswählen …\""},
        {Place::sound, "Wecker 2's \"Durchsuchen …\""},
        {Place::panelColour, "the design panel's colour"},
        {Place::pageColour, "the design page's colour"}};
    for (const auto& [place, what] : places) {
        for (const bool mouse : {true, false}) {
            SCOPED_TRACE(::testing::Message() << what << (mouse ? ", clicked" : ", Space"));
            SettingsHarness h;
            FakeChooser* answers = &h.fakeChooser();
            AppSettings s = SettingsHarness::quietSettings();
            s.alarms[1].sound.source = SoundSource::customFile;
            const SettingsCategory category = place == Place::sound        ? SettingsCategory::alarms
                                              : place == Place::pageColour ? SettingsCategory::design
                                                                           : SettingsCategory::display;
            h.open(s, category, {940, 640});
            QApplication::setActiveWindow(h.root.get());
            QWidget* picker = nullptr;
            QWidget* earlier = nullptr;  // had the keyboard before
            ImportBusyRow* busy = nullptr;
            ClockDesignPanel* panel = nullptr;
            auto* display = qobject_cast<DisplaySettings*>(h.page());
            switch (place) {
                case Place::panelImage:
                case Place::panelColour: {
                    ClockDesignButton* button = display->clocksCard()->row(0)->designButton();
                    button->openPanel();
                    h.settle();
                    panel = button->panel();
                    QApplication::setActiveWindow(panel);
                    earlier = panel->tile(0);
                    if (place == Place::panelImage) {
                        picker = panel->tile(kClockImageTile);
                        busy = panel->importBusy();
                    } else {
                        picker = panel->colorButton();
                    }
                    break;
                }
                case Place::galleryTile:
                case Place::galleryButton: {
                    DialGalleryCard* gallery = display->galleryCard();
                    earlier = gallery->tile(2);
                    picker = place == Place::galleryTile ? static_cast<QWidget*>(gallery->tile(gallery->tileCount() - 1))
                                                         : gallery->chooseButton();
                    busy = gallery->importBusy();
                    break;
                }
                case Place::sound: {
                    SoundEditor* editor = static_cast<AlarmsPage*>(h.page())->card(1)->soundEditor();
                    earlier = editor->sourcePicker();
                    picker = editor->browseButton();
                    busy = editor->importBusy();
                    break;
                }
                case Place::pageColour:
                    picker = h.page()->findChild<ColorButton*>();
                    earlier = h.find<QAbstractButton>(QStringLiteral("Grün, Stufe 1"));
                    break;
            }
            ASSERT_TRUE(picker && earlier);
            h.root->view()->scrollArea()->ensureWidgetVisible(picker);
            h.settle();
            QWidget* window = picker->window();
            answers->answers = {place == Place::sound ? soundFile(h.dir.path(), QStringLiteral("Lang.wav"))
                                                      : pngFile(h.dir.path(), QStringLiteral("Urlaub.png"))};
            const AppSettings before = h.model->settings();

            earlier->setFocus(Qt::TabFocusReason);
            ScopedCopyGate gate;
            if (mouse) {
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                                  picker->mapTo(window, picker->rect().center()));
            } else {
                picker->setFocus(Qt::TabFocusReason);
                QTest::keyClick(picker, Qt::Key_Space);
            }
            if (!busy) {
                auto* dialog = static_cast<ColorButton*>(picker)->dialog();
                ASSERT_TRUE(dialog && dialog->isVisible());
                dialog->setCurrentColor(QColor(0x33, 0x66, 0x99));
                dialog->accept();
                gate.open();
                h.settle();
                EXPECT_EQ(window->focusWidget(), picker);
                if (panel) panel->hide();
                continue;
            }
            ASSERT_TRUE(waitUntil([] { return ScopedCopyGate::waiting() == 1; }, 10000));
            pump();
            ASSERT_TRUE(busy->isVisible());
            EXPECT_EQ(window->focusWidget(), picker)
                << "the keyboard is on " << (window->focusWidget() ? describe(window->focusWidget()) : "nothing");
            // Tab, then Space, as the user who wants out of the copy does.
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(window->focusWidget(), busy->cancelButton());
            QTest::keyClick(window->focusWidget(), Qt::Key_Space);
            gate.open();
            h.settle();
            pump();
            EXPECT_FALSE(busy->isVisible());
            EXPECT_EQ(h.model->settings(), before) << "something else was chosen while the copy ran";
            EXPECT_EQ(window->focusWidget(), picker);
            if (panel) panel->hide();
        }
    }
}

// At 940×640 the file row names the file the user picked whole: beside
// "Durchsuchen …" where it fits there on one line, else on a line of its
// own, broken where even that is too narrow; its tooltip names it whole too.
// The settings keep only the copy's path, as before.
TEST(ImportRows, TheSoundsFileRowShowsThePickedNameWhole) {
    const QString names[] = {
        QStringLiteral("Morgenklang.wav"),
        QStringLiteral("Sonnenaufgang über dem Meer – Vogelstimmen und leise Wellen am frühen Morgen.WAV"),
        QStringLiteral("Weckton_ohne_ein_einziges_Leerzeichen_dafuer_mit_einem_sehr_langen_Namen_1234567890.mp3"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        SettingsHarness h;
        FakeChooser* answers = &h.fakeChooser();
        AppSettings s = SettingsHarness::quietSettings();
        s.alarms[1].sound.source = SoundSource::customFile;
        h.open(s, SettingsCategory::alarms, {940, 640});
        AlarmCard* card = static_cast<AlarmsPage*>(h.page())->card(1);
        SoundEditor* editor = card->soundEditor();
        answers->answers = {soundFile(h.dir.path(), name)};
        QTest::mouseClick(editor->browseButton(), Qt::LeftButton);
        h.settle();
        pump();
        const std::optional<QString> copy = h.model->settings().alarms[1].sound.customFilePath;
        ASSERT_TRUE(copy && copy->startsWith(h.mediaFolder())) << copy.value_or(QString()).toStdString();

        // The lines as painted, top to bottom, make the whole name (a line
        // broken at a blank leaves the blank out).
        ThemedLabel* label = editor->fileLabel();
        const PaintedText painted(*label);
        std::vector<PaintedLine> lines = painted.lines();
        ASSERT_FALSE(lines.empty());
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.baseline < b.baseline; });
        qsizetype at = 0;
        for (const PaintedLine& line : lines) {
            while (at < name.size() && name.at(at) == u' ') ++at;
            EXPECT_EQ(line.text, name.mid(at, line.text.size()));
            at += line.text.size();
            EXPECT_LE(line.width, label->width() + 1) << "cut at the right: " << line.text.toStdString();
            EXPECT_LE(line.baseline, label->height()) << "cut at the bottom: " << line.text.toStdString();
        }
        EXPECT_EQ(at, name.size()) << "not all of it is painted";
        EXPECT_EQ(label->toolTip(), name);
        // In the card, clear of the button.
        const QRect shown(label->mapTo(card, QPoint()), label->size());
        const QRect browse(editor->browseButton()->mapTo(card, QPoint()), editor->browseButton()->size());
        EXPECT_LE(shown.right(), card->width() - 14);
        EXPECT_FALSE(shown.intersects(browse));
        h.shoot(QStringLiteral("sound-file-row-%1").arg(name.size()));

        // Saved, the settings name the copy alone.
        h.advance(1.0);
        h.settleWrites();
        EXPECT_EQ(SettingsService(h.paths).load().settings.alarms[1].sound.customFilePath, copy);
        EXPECT_FALSE(QString::fromUtf8(test::readAll(h.settingsFile())).contains(name));
    }
}

// With "Bild auswählen …" at the bottom edge of the view, the refusal of the
// picked file appears below it: the page scrolls it into view. The same for
// a sound's file row. A refusal already there when the page is built moves
// nothing.
TEST(ImportRows, ARefusalBelowTheViewIsBroughtIntoIt) {
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "a sound" : "the shared picture");
        SettingsHarness h;
        FakeChooser* answers = &h.fakeChooser();
        AppSettings s = SettingsHarness::quietSettings();
        s.alarms[3].sound.source = SoundSource::customFile;
        h.open(s, sound ? SettingsCategory::alarms : SettingsCategory::display, {940, 640});
        QAbstractButton* picker = nullptr;
        std::function<QWidget*()> refusal;
        if (sound) {
            SoundEditor* editor = static_cast<AlarmsPage*>(h.page())->card(3)->soundEditor();
            picker = editor->browseButton();
            refusal = [editor] { return editor->importProblem(); };
        } else {
            DialGalleryCard* gallery = static_cast<DisplaySettings*>(h.page())->galleryCard();
            picker = gallery->chooseButton();
            refusal = [gallery] { return gallery->importProblem(); };
        }
        QScrollArea* scroll = h.root->view()->scrollArea();
        QWidget* viewport = scroll->viewport();
        // The picker's bottom at the view's bottom edge.
        const int pickerBottom = where(picker, scroll->widget()).y() + picker->height();
        scroll->verticalScrollBar()->setValue(pickerBottom - viewport->height());
        h.settle();
        ASSERT_NEAR(where(picker, viewport).y() + picker->height(), viewport->height(), 2);

        answers->answers = {junkFile(h.dir.path(), sound ? QStringLiteral("kaputt.mp3") : QStringLiteral("kaputt.png"))};
        picker->click();
        h.settle();
        pump();
        QWidget* line = refusal();
        ASSERT_TRUE(line->isVisible());
        const QRect shown(where(line, viewport), line->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "the refusal stands at " << shown.y() << " to " << shown.bottom() << " of " << viewport->height();
        EXPECT_TRUE(viewport->rect().contains(QRect(where(picker, viewport), picker->size())))
            << "the picker went out of view";
        h.shoot(QStringLiteral("import-rows-refusal-in-view-%1").arg(sound ? "sound" : "picture"));

        // Built again with the refusal standing: the page opens at its top.
        h.model->setSelectedCategory(SettingsCategory::general);
        h.model->setSelectedCategory(sound ? SettingsCategory::alarms : SettingsCategory::display);
        h.settle();
        pump();
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    }
}

// The design panel keeps its height, and its header and tiles their places,
// from before a copy through the copy to its end, however it ends: a click
// aimed at a tile during a copy hits that tile. A refusal takes the place of
// the copy's row; the next pick takes the refusal's.
TEST(ImportRows, TheDesignPanelHoldsStillThroughACopy) {
    enum class End { cancelled, refused, taken };
    const std::pair<End, const char*> ends[] = {
        {End::cancelled, "cancelled"}, {End::refused, "refused"}, {End::taken, "taken"}};
    for (const auto& [end, what] : ends) {
        SCOPED_TRACE(what);
        SettingsHarness h;
        FakeChooser* answers = &h.fakeChooser();
        h.open(SettingsHarness::quietSettings(), SettingsCategory::display, {940, 640});
        ClockDesignButton* button = static_cast<DisplaySettings*>(h.page())->clocksCard()->row(0)->designButton();
        button->openPanel();
        h.settle();
        ClockDesignPanel* panel = button->panel();
        auto look = [&] {
            std::vector<QPoint> places{panel->geometry().topLeft(), QPoint(panel->width(), panel->height())};
            for (int i = 0; i < panel->tileCount(); ++i) places.push_back(panel->tile(i)->mapToGlobal(QPoint()));
            places.push_back(panel->colorToggle()->mapToGlobal(QPoint()));
            places.push_back(panel->findChild<ThemedLabel*>()->mapToGlobal(QPoint()));
            return places;
        };
        const auto idle = look();

        answers->answers = {end == End::refused ? junkFile(h.dir.path(), QStringLiteral("kaputt.png"))
                                                : pngFile(h.dir.path(), QStringLiteral("Urlaub am Meer.png"))};
        {
            ScopedCopyGate gate;
            QTest::mouseClick(panel->tile(kClockImageTile), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([] { return ScopedCopyGate::waiting() == 1; }, 10000));
            pump();
            ASSERT_TRUE(panel->importBusy()->isVisible());
            EXPECT_EQ(look(), idle) << "the copy's row moved the panel";
            if (end == End::taken) shoot(panel, "design-panel-copying");
            if (end == End::cancelled) QTest::mouseClick(panel->importBusy()->cancelButton(), Qt::LeftButton);
        }
        h.settle();
        pump();
        EXPECT_FALSE(panel->importBusy()->isVisible());
        EXPECT_EQ(panel->importProblem()->isVisible(), end == End::refused);
        EXPECT_EQ(look(), idle) << "the end of the copy moved the panel";

        if (end == End::refused) {
            // The next pick: its row, not the refusal, and still in place.
            answers->answers = {pngFile(h.dir.path(), QStringLiteral("gut.png"))};
            ScopedCopyGate gate;
            QTest::mouseClick(panel->tile(kClockImageTile), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([] { return ScopedCopyGate::waiting() == 1; }, 10000));
            pump();
            EXPECT_TRUE(panel->importBusy()->isVisible());
            EXPECT_FALSE(panel->importProblem()->isVisible());
            EXPECT_EQ(look(), idle);
            gate.open();
        }
        h.settle();
        panel->hide();
    }
}
