// The dialogs of the settings pages (the design panel's and the design page's
// colour dialog, the sound editor's file dialog) in the whole program: closed
// however the user closes them, only the dialog goes. The panel stays open
// with its clock marked, the settings stay open, and afterwards Esc, the gear
// and the clock window's menu still do what they should.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>

#include "DisplayHost.h"
#include "TestWait.h"
#include "settings/AlarmsPage.h"
#include "settings/SettingsRoot.h"
#include "settings/SoundEditor.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/ClocksCard.h"
#include "settings/display/DialGalleryCard.h"
#include "settings/display/DesignTile.h"
#include "settings/display/DisplayPage.h"
#include "settings/display/TimeZoneChooser.h"
#include "settings/kit/ColorButton.h"
#include "shell/DelegateHarness.h"
#include "shell/SettingsWindow.h"
#include "shell/ViewFactories.h"
#include "shell/components/IconButton.h"
#include "shell/components/OwnWindows.h"
#include "shell/components/ThemedButton.h"
#include "shell/views/RootView.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// An Esc tapped as a hand taps it. QTest stamps keys with the real clock: on
// a busy machine the Esc that closed a dialog can take 10 ms from press to
// release, and a press stamped in the very millisecond of that release is
// what a held key's repeat looks like, which the program rightly ignores.
template <typename Target>
void pressEsc(Target* at) {
    QTest::qWait(2);
    QTest::keyClick(at, Qt::Key_Escape);
}

// The program as the entry builds it: the delegate, and the real settings
// pages in its settings window.
struct Program : DelegateHarness {
    ViewFactory before = viewFactories().settingsRoot;

    Program() {
        viewFactories().settingsRoot = [](AppModel& m, QWidget* parent) -> QWidget* {
            return new SettingsRoot(m, parent);
        };
    }
    ~Program() {
        delegate.reset();
        viewFactories().settingsRoot = before;
    }

    AppModel& run(const AppSettings& settings, SettingsCategory page) {
        start(settings);
        model().openSettings(page);
        ModelHarness::settle();
        return model();
    }

    QWidget* settings() const { return delegate->settingsWindow(); }
    QWidget* page() const { return settings()->findChild<SettingsRoot*>()->view()->page(); }
    RootView* root() { return qobject_cast<RootView*>(window().content()); }

    // What the user sees of the settings: the window on screen, and the
    // model agreeing.
    void expectSettingsOpen(const std::string& what) {
        EXPECT_TRUE(model().isSettingsOpen()) << what;
        ASSERT_NE(settings(), nullptr) << what;
        EXPECT_TRUE(settings()->isVisible()) << what;
    }

    // Esc at the settings window closes them; the gear opens them again, the
    // menu's "Einstellungen …" brings them up while open, and the clock
    // window's context menu opens on a right click.
    void expectProgramStillAnswers(const std::string& what) {
        pressEsc(settings()->windowHandle());
        ModelHarness::settle();
        EXPECT_FALSE(model().isSettingsOpen()) << what << ": Esc left the settings open";
        EXPECT_FALSE(settings()->isVisible()) << what;

        IconButton* gear = root()->settingsButton();
        QTest::mouseClick(gear, Qt::LeftButton, {}, gear->rect().center());
        ModelHarness::settle();
        EXPECT_TRUE(model().isSettingsOpen()) << what << ": the gear did not open the settings";
        EXPECT_TRUE(settings()->isVisible()) << what;

        QAction* openSettings = nullptr;
        for (QAction* a : window().actions())
            if (a->text() == QStringLiteral("Einstellungen …")) openSettings = a;
        ASSERT_NE(openSettings, nullptr);
        settings()->showMinimized();
        openSettings->trigger();
        ModelHarness::settle();
        EXPECT_TRUE(settings()->isVisible() && !settings()->isMinimized()) << what;

        QTest::mouseClick(window().windowHandle(), Qt::RightButton, {},
                          QPoint(window().width() / 2, window().height() / 2));
        ModelHarness::settle();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << what << ": no context menu on the clock window";
        EXPECT_TRUE(menu->isVisible());
        menu->close();
        ModelHarness::settle();
    }
};

AppSettings twoClocks() {
    return withClocks({clockIn("Asia/Tokyo", "Tokio"), clockIn("Europe/London")});
}

// The ways a colour dialog is closed. It has no buttons (each colour applies
// as it is picked), so what Cancel does elsewhere is its reject.
using CloseColourDialog = std::function<void(QColorDialog* dialog, QWidget* settings, QWidget* panel)>;
struct ColourWay {
    const char* what;
    CloseColourDialog close;
};

const ColourWay kEscInDialog{"Esc pressed in the dialog",
                             [](QColorDialog* d, QWidget*, QWidget*) { pressEsc(d); }};
// On X11 a key goes to the window that last had the focus, which need not be
// the dialog in front.
const ColourWay kEscAtSettings{"Esc reaching the settings window",
                               [](QColorDialog*, QWidget* settings, QWidget*) {
                                   pressEsc(settings->windowHandle());
                               }};

const ColourWay kColourWays[] = {
    {"rejected", [](QColorDialog* d, QWidget*, QWidget*) { d->reject(); }},
    kEscInDialog,
    {"Esc delivered to the dialog's window",
     [](QColorDialog* d, QWidget*, QWidget*) { pressEsc(d->windowHandle()); }},
    {"closed by the window manager", [](QColorDialog* d, QWidget*, QWidget*) { d->windowHandle()->close(); }},
    {"destroyed", [](QColorDialog* d, QWidget*, QWidget*) { delete d; }},
    kEscAtSettings,
    {"Esc reaching the panel while it holds still for the dialog",
     [](QColorDialog*, QWidget*, QWidget* panel) {
         ASSERT_TRUE(qobject_cast<PopupPanel*>(panel)->isHeld());
         pressEsc(panel->windowHandle());
     }},
};

}  // namespace

TEST(PageDialogs, TheDesignPanelsColourDialogClosesAloneHoweverItIsClosed) {
    for (const ColourWay& c : kColourWays) {
        SCOPED_TRACE(c.what);
        Program p;
        AppModel& m = p.run(twoClocks(), SettingsCategory::display);
        auto* display = qobject_cast<DisplaySettings*>(p.page());
        ASSERT_NE(display, nullptr);
        ClockDesignButton* button = display->clocksCard()->row(1)->designButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ModelHarness::settle();
        ClockDesignPanel* panel = button->panel();
        ASSERT_TRUE(panel->isVisible());
        const QString id = button->clockID();

        QTest::mouseClick(panel->colorButton(), Qt::LeftButton, {}, panel->colorButton()->rect().center());
        ModelHarness::settle();
        QPointer<QColorDialog> dialog = panel->colorButton()->dialog();
        ASSERT_TRUE(dialog && dialog->isVisible());
        ASSERT_TRUE(panel->isHeld());
        const WId heldWindow = panel->winId();

        c.close(dialog, p.settings(), panel);
        ModelHarness::settle();
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog is still open";
        EXPECT_TRUE(panel->isVisible()) << "the panel went with the dialog";
        EXPECT_EQ(panel->windowType(), Qt::Popup);
        // A window manager may still be letting go of the window it looked
        // after while the panel was held; the same window mapped again as a
        // pop-up can end up unmapped while Qt counts it open.
        EXPECT_NE(panel->winId(), heldWindow) << "the pop-up came back in the held window";
        EXPECT_EQ(m.highlightedClockID(), id) << "the clock is no longer marked";
        p.expectSettingsOpen(c.what);

        // Esc now closes the panel, and only the panel.
        pressEsc(panel->windowHandle());
        ModelHarness::settle();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(m.highlightedClockID());
        p.expectSettingsOpen(c.what);

        p.expectProgramStillAnswers(c.what);
    }
}

TEST(PageDialogs, TheDesignPagesColourDialogClosesAloneOnEsc) {
    for (const ColourWay& c : {kEscInDialog, kEscAtSettings}) {
        SCOPED_TRACE(c.what);
        Program p;
        p.run(twoClocks(), SettingsCategory::design);
        auto* picker = p.page()->findChild<ColorButton*>();
        ASSERT_NE(picker, nullptr);
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ModelHarness::settle();
        QColorDialog* dialog = picker->dialog();
        ASSERT_TRUE(dialog && dialog->isVisible());

        c.close(dialog, p.settings(), nullptr);
        ModelHarness::settle();
        EXPECT_FALSE(dialog->isVisible());
        p.expectSettingsOpen(c.what);
        p.expectProgramStillAnswers(c.what);
    }
}

namespace {

// Runs `act` on the file dialog once it is up, from inside its modal loop;
// a dialog still open after `act` is rejected, so a failing case cannot
// hang the test.
void whileFileDialogOpen(std::function<void(QFileDialog*)> act, bool& seen) {
    seen = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, &seen] {
        const QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        seen = true;
        act(dialog);
        ModelHarness::settle();
        if (dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog stayed open";
            dialog->reject();
        }
    });
    poll->start();
}

}  // namespace

TEST(PageDialogs, TheSoundEditorsFileDialogClosesAlone) {
    const struct {
        const char* what;
        std::function<void(QFileDialog*, QWidget* settings)> close;
    } cases[] = {
        {"Esc pressed in the dialog", [](QFileDialog* d, QWidget*) { pressEsc(d); }},
        {"Esc reaching the settings window first",
         [](QFileDialog* d, QWidget* settings) {
             // The dialog is modal: the settings window below it takes no keys.
             pressEsc(settings->windowHandle());
             ModelHarness::settle();
             EXPECT_TRUE(d->isVisible());
             pressEsc(d);
         }},
        {"its Cancel button",
         [](QFileDialog* d, QWidget*) {
             QPushButton* cancel = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
             ASSERT_NE(cancel, nullptr);
             QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
         }},
        {"closed by the window manager", [](QFileDialog* d, QWidget*) { d->windowHandle()->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;  // no file chooser given: the model asks through the real dialog
        AppSettings s = twoClocks();
        s.alarms[0].sound.source = SoundSource::customFile;
        AppModel& m = p.run(s, SettingsCategory::alarms);
        auto* alarms = qobject_cast<AlarmsPage*>(p.page());
        ASSERT_NE(alarms, nullptr);
        ThemedButton* browse = alarms->card(0)->soundEditor()->browseButton();
        ASSERT_TRUE(browse->isVisible());

        bool seen = false;
        QWidget* settings = p.settings();
        whileFileDialogOpen([&](QFileDialog* d) { c.close(d, settings); }, seen);
        QTest::mouseClick(browse, Qt::LeftButton, {}, browse->rect().center());
        ModelHarness::settle();
        ASSERT_TRUE(seen) << "no file dialog came up";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a modal dialog is left over";
        EXPECT_FALSE(m.settings().alarms[0].sound.customFilePath) << "a cancelled dialog chose a file";
        p.expectSettingsOpen(c.what);
        p.expectProgramStillAnswers(c.what);
    }
}

// The other way round: the settings going away take their dialogs and the
// panel with them, so nothing of a page stays on screen while the model has
// the settings closed, and they open again as they should.
TEST(PageDialogs, ClosingTheSettingsClosesTheirDialogsAndPanels) {
    for (const bool inPanel : {false, true}) {
        SCOPED_TRACE(inPanel ? "the design panel's colour dialog" : "the design page's colour dialog");
        Program p;
        AppModel& m = p.run(twoClocks(), inPanel ? SettingsCategory::display : SettingsCategory::design);
        ClockDesignButton* button = nullptr;
        ColorButton* picker = nullptr;
        if (inPanel) {
            button = qobject_cast<DisplaySettings*>(p.page())->clocksCard()->row(0)->designButton();
            button->openPanel();
            ModelHarness::settle();
            picker = button->panel()->colorButton();
        } else {
            picker = p.page()->findChild<ColorButton*>();
        }
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ModelHarness::settle();
        QPointer<QColorDialog> dialog = picker->dialog();
        ASSERT_TRUE(dialog && dialog->isVisible());

        p.settings()->windowHandle()->close();  // the window's close button
        ModelHarness::settle();
        EXPECT_FALSE(m.isSettingsOpen());
        EXPECT_FALSE(p.settings()->isVisible());
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the colour dialog outlived the settings";
        if (inPanel) {
            EXPECT_FALSE(button->panel()->isVisible()) << "the panel outlived the settings";
            EXPECT_FALSE(m.highlightedClockID());
        }

        m.openSettings();
        ModelHarness::settle();
        p.expectSettingsOpen("opened again");
        if (inPanel) {
            button->openPanel();
            ModelHarness::settle();
            EXPECT_TRUE(button->panel()->isVisible());
            EXPECT_EQ(button->panel()->windowType(), Qt::Popup);
            EXPECT_EQ(m.highlightedClockID(), button->clockID());
            button->panel()->close();
        }
    }
}

// Minimised, the settings are still open; closed from the task bar while
// minimised, they are closed, and the gear brings them back.
TEST(PageDialogs, SettingsClosedWhileMinimisedAreClosed) {
    Program p;
    AppModel& m = p.run(twoClocks(), SettingsCategory::general);
    p.settings()->showMinimized();
    ModelHarness::settle();
    EXPECT_TRUE(m.isSettingsOpen());
    p.settings()->windowHandle()->close();
    ModelHarness::settle();
    EXPECT_FALSE(m.isSettingsOpen());
    EXPECT_FALSE(p.settings()->isVisible());
    IconButton* gear = p.root()->settingsButton();
    QTest::mouseClick(gear, Qt::LeftButton, {}, gear->rect().center());
    ModelHarness::settle();
    p.expectSettingsOpen("after the gear");
    EXPECT_FALSE(p.settings()->isMinimized());
}

// A tool tip over the settings is no dialog: Esc still closes the settings.
TEST(PageDialogs, EscClosesTheSettingsWhileATooltipShows) {
    Program p;
    AppModel& m = p.run(twoClocks(), SettingsCategory::display);
    ClockDesignButton* button = qobject_cast<DisplaySettings*>(p.page())->clocksCard()->row(0)->designButton();
    QToolTip::showText(button->mapToGlobal(button->rect().center()), button->toolTip(), button);
    ModelHarness::settle();
    ASSERT_TRUE(QToolTip::isVisible());
    pressEsc(p.settings()->windowHandle());
    ModelHarness::settle();
    EXPECT_FALSE(m.isSettingsOpen());
    EXPECT_FALSE(p.settings()->isVisible());
    QToolTip::hideText();
}

// The file dialog belongs to the window of the control that asked, whichever
// window is active (on X11 without a window manager there may be none): it
// is among that window's own windows, so keys reaching the window find it,
// and it goes when the window goes, without taking the program along.
TEST(PageDialogs, TheFileDialogBelongsToTheWindowThatAskedAndGoesWithIt) {
    struct Case {
        const char* what;
        SettingsCategory page;
        // Clicked to ask; the window that must own the dialog comes with it.
        std::function<std::pair<QAbstractButton*, QWidget*>(Program&)> ask;
        // Takes that window away while the dialog is open.
        std::function<void(Program&, QWidget* owner)> takeAway;
        bool settingsStayOpen;
    };
    auto soundEditor = [](Program& p) -> std::pair<QAbstractButton*, QWidget*> {
        return {qobject_cast<AlarmsPage*>(p.page())->card(0)->soundEditor()->browseButton(), p.settings()};
    };
    auto gallery = [](Program& p) -> std::pair<QAbstractButton*, QWidget*> {
        return {p.page()->findChild<DialGalleryCard*>()->chooseButton(), p.settings()};
    };
    auto panelImage = [](Program& p) -> std::pair<QAbstractButton*, QWidget*> {
        ClockDesignButton* button = qobject_cast<DisplaySettings*>(p.page())->clocksCard()->row(1)->designButton();
        button->openPanel();
        ModelHarness::settle();
        ClockDesignPanel* panel = button->panel();
        return {panel->tile(panel->tileCount() - 1), panel};
    };
    auto closeButton = [](Program& p, QWidget*) { p.settings()->windowHandle()->close(); };
    const Case cases[] = {
        {"the sound editor's, its settings closed", SettingsCategory::alarms, soundEditor, closeButton, false},
        {"the dial gallery's, its settings closed by the model", SettingsCategory::display, gallery,
         [](Program& p, QWidget*) { p.model().setSettingsOpen(false); }, false},
        {"the design panel's, its settings closed", SettingsCategory::display, panelImage, closeButton, false},
        {"the design panel's, its clock removed", SettingsCategory::display, panelImage,
         [](Program& p, QWidget* owner) {
             const QPointer<QWidget> panel = owner;
             p.model().removeClock(p.model().settings().clocks[1].id);
             // The row fades out, then goes with its panel.
             EXPECT_TRUE(test::waitUntil([&] { return !panel; })) << "the row stayed";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;  // no file chooser given: the model asks through the real dialog
        AppSettings s = twoClocks();
        s.alarms[0].sound.source = SoundSource::customFile;
        AppModel& m = p.run(s, c.page);
        const auto [asker, owner] = c.ask(p);
        ASSERT_NE(asker, nullptr);
        const QPointer<QWidget> ownerWindow = owner;
        // Another window active than the one that asks.
        p.window().activateWindow();
        ModelHarness::settle();
        const AppSettings before = m.settings();

        bool seen = false;
        whileFileDialogOpen(
            [&](QFileDialog* d) {
                const QPointer<QFileDialog> dialog = d;
                EXPECT_EQ(d->parentWidget(), ownerWindow.data()) << "owned by another window";
                EXPECT_EQ(ownWindowInFront(p.settings()), d) << "the settings window does not see its dialog";
                c.takeAway(p, ownerWindow);
                ModelHarness::settle();
                EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog outlived its window";
            },
            seen);
        QTest::mouseClick(asker, Qt::LeftButton, {}, asker->rect().center());
        ModelHarness::settle();
        ASSERT_TRUE(seen) << "no file dialog came up";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a modal dialog is left over";
        EXPECT_EQ(m.settings().alarms[0].sound.customFilePath, before.alarms[0].sound.customFilePath);
        EXPECT_EQ(m.settings().dialImagePath, before.dialImagePath);
        EXPECT_EQ(m.isSettingsOpen(), c.settingsStayOpen);
        if (!c.settingsStayOpen) m.openSettings();
        ModelHarness::settle();
        p.expectSettingsOpen(c.what);
        p.expectProgramStillAnswers(c.what);
    }
}

// A held Esc: its first press closes the window it was pressed in; what the
// keyboard repeats while it is held closes nothing else, wherever it lands
// (on X11 the window that had the focus before, or the panel's pop-up).
TEST(PageDialogs, AHeldEscClosesOnlyTheWindowItWasPressedIn) {
    Program p;
    AppModel& m = p.run(twoClocks(), SettingsCategory::display);
    ClockDesignButton* button = qobject_cast<DisplaySettings*>(p.page())->clocksCard()->row(1)->designButton();
    button->openPanel();
    ModelHarness::settle();
    ClockDesignPanel* panel = button->panel();
    QTest::mouseClick(panel->colorButton(), Qt::LeftButton, {}, panel->colorButton()->rect().center());
    ModelHarness::settle();
    QPointer<QColorDialog> dialog = panel->colorButton()->dialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // Every Esc with its own fixed timestamps: whether a press counts as a
    // repeat then follows from the case, not from how fast the events ran.
    quint64 moment = 4'000'000'000;
    auto send = [](QWindow* at, QEvent::Type type, quint64 when, bool marked) {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), marked);
        event.setTimestamp(when);
        QApplication::sendEvent(at, &event);
    };
    // A tap: down and up within a few milliseconds.
    auto tap = [&](QWindow* at) {
        moment += 1000;
        send(at, QEvent::KeyPress, moment, false);
        send(at, QEvent::KeyRelease, moment + 3, false);
        moment += 3;
        ModelHarness::settle();
    };
    // As X11 repeats a held key: a release and a press at one moment, which
    // Qt marks as repeated only when it reads both at once.
    auto repeat = [&](QWindow* at) {
        for (const bool marked : {true, false, false}) {
            moment += 40;
            send(at, QEvent::KeyRelease, moment, marked);
            send(at, QEvent::KeyPress, moment, marked);
            ModelHarness::settle();
        }
    };

    // Pressed for a while, then repeated into the windows below.
    moment += 1000;
    send(dialog->windowHandle(), QEvent::KeyPress, moment, false);
    ModelHarness::settle();
    ASSERT_FALSE(dialog->isVisible());
    repeat(p.settings()->windowHandle());
    repeat(panel->windowHandle());
    EXPECT_TRUE(panel->isVisible()) << "the held Esc closed the panel";
    EXPECT_EQ(m.highlightedClockID(), button->clockID());
    p.expectSettingsOpen("Esc held after the colour dialog closed");

    // Its release went to a window that is gone: the window system holds the
    // key down and goes on repeating it. A click ends the hold, and what it
    // opens stays, wherever the repeats land.
    QTest::mouseClick(panel->colorButton(), Qt::LeftButton, {}, panel->colorButton()->rect().center());
    ModelHarness::settle();
    ASSERT_TRUE(dialog && dialog->isVisible()) << "the click opened no colour dialog";
    repeat(dialog->windowHandle());
    EXPECT_TRUE(dialog->isVisible()) << "Esc held before the click closed the dialog it opened";
    repeat(p.settings()->windowHandle());
    EXPECT_TRUE(panel->isVisible()) << "Esc held before the click closed the panel";
    // A new press is the user's own again.
    tap(dialog->windowHandle());
    ASSERT_FALSE(dialog->isVisible()) << "a new Esc did not close the dialog";
    EXPECT_TRUE(panel->isVisible());

    // Held again, let go and pressed again a millisecond later: a new press,
    // which closes the panel.
    moment += 1000;
    send(panel->windowHandle(), QEvent::KeyPress, moment, false);
    ModelHarness::settle();
    repeat(panel->windowHandle());
    moment += 40;
    send(panel->windowHandle(), QEvent::KeyRelease, moment, false);
    send(panel->windowHandle(), QEvent::KeyPress, ++moment, false);
    ModelHarness::settle();
    ASSERT_FALSE(panel->isVisible()) << "a new Esc after a held one did not close the panel";
    repeat(p.settings()->windowHandle());
    p.expectSettingsOpen("Esc held after the panel closed");

    // Let go; a tap closes the settings, and a press at the very moment that
    // tap was let go is a new one too.
    moment += 40;
    send(p.settings()->windowHandle(), QEvent::KeyRelease, moment, false);
    tap(p.settings()->windowHandle());
    ASSERT_FALSE(m.isSettingsOpen()) << "a tap after the held Esc did not close the settings";
    m.openSettings();
    ModelHarness::settle();
    send(p.settings()->windowHandle(), QEvent::KeyPress, moment, false);
    ModelHarness::settle();
    EXPECT_FALSE(m.isSettingsOpen()) << "a press at the moment a tap was let go counted as a repeat";
    m.openSettings();
    ModelHarness::settle();
    p.expectProgramStillAnswers("a held Esc");
}

// Where the end-to-end scripts under a real window manager click, as the
// program lays it out with four clocks (tests/settings/keys_end_to_end.sh):
// shell variables relative to the window (or pop-up) each control is in.
TEST(KeysEndToEnd, Probe) {
    const QByteArray out = qgetenv("CORVANE_E2E_PROBE");
    if (out.isEmpty()) GTEST_SKIP() << "run by tests/settings/keys_end_to_end.sh";
    Program p;
    p.run(withClocks({clockIn("Europe/Berlin"), clockIn("America/New_York"), clockIn("Europe/London"),
                      clockIn("Asia/Tokyo")}),
          SettingsCategory::display);
    p.settings()->resize(SettingsWindow::kWidth, SettingsWindow::kHeight);
    ModelHarness::settle();
    QFile file(QString::fromLocal8Bit(out));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    auto put = [&](const char* name, const QWidget* w, const QWidget* in) {
        const QPoint c = w->mapTo(in, w->rect().center());
        file.write(QStringLiteral("%1_x=%2\n%1_y=%3\n").arg(QLatin1String(name)).arg(c.x()).arg(c.y()).toLatin1());
    };
    auto putRect = [&](const char* name, const QRect& r) {
        file.write(QStringLiteral("%1_x=%2\n%1_y=%3\n").arg(QLatin1String(name)).arg(r.center().x()).arg(r.center().y()).toLatin1());
    };

    ClocksCard* card = qobject_cast<DisplaySettings*>(p.page())->clocksCard();
    put("design2", card->row(1)->designButton(), p.settings());
    put("zone3", card->row(2)->zoneButton(), p.settings());
    ClockDesignPanel* panel = card->row(1)->designButton()->panel();
    card->row(1)->designButton()->openPanel();
    ModelHarness::settle();
    put("panel_color", panel->colorButton(), panel);
    put("panel_image", panel->tile(panel->tileCount() - 1), panel);
    panel->hide();

    put("gear", p.root()->settingsButton(), &p.window());
    // The context menu: "Corvane", then its "Einstellungen …", each within
    // its own pop-up.
    QTest::mouseClick(p.window().windowHandle(), Qt::RightButton, {},
                      QPoint(p.window().width() / 2, p.window().height() / 2));
    ModelHarness::settle();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QMenu* appMenu = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == QStringLiteral("Corvane")) {
            appMenu = a->menu();
            putRect("menu_app", menu->actionGeometry(a));
        }
    ASSERT_NE(appMenu, nullptr);
    for (QAction* a : appMenu->actions())
        if (a->text() == QStringLiteral("Einstellungen …")) putRect("menu_settings", appMenu->actionGeometry(a));
    menu->close();

    const QString own = QStringLiteral("Europe/London");
    const std::vector<TimeZoneInfo>& zones = AppModel::timeZoneList();
    for (std::size_t i = 0; i + 1 < zones.size(); ++i)
        if (zones[i].id == own) file.write(("after_london=" + zones[i + 1].id + "\n").toLatin1());
}
