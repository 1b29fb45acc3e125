#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QScreen>

#include "LogCapture.h"
#include "PointerDrag.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "shell/DelegateHarness.h"
#include "platform/AtomicFile.h"
#include "platform/DisplayServer.h"
#include "platform/ReportedPlace.h"
#include "shell/SettingsWindow.h"
#include "shell/AboutBox.h"
#include "shell/AppDelegate.h"
#include "shell/components/AppIcon.h"
#include "shell/ClockWindow.h"
#include "shell/WindowFrames.h"
#include "shell/views/RootView.h"

using namespace corvane;
using corvane::testing::DelegateHarness;
using corvane::testing::ModelHarness;

namespace {

AppSettings analogOneClock() {
    AppSettings s = ModelHarness::quietSettings();
    s.displayMode = ClockDisplayMode::analog;
    s.smoothSecondHand = false;
    return s;
}

// One clock, digital, standing at 40, 30 with 500 by 320.
AppSettings withStoredFrame() {
    AppSettings s = ModelHarness::quietSettings();
    s.windowLeft = 40;
    s.windowTop = 30;
    s.windowWidth = 500;
    s.windowHeight = 320;
    return s;
}

}  // namespace

TEST(AppDelegate, FirstLaunchWithOneAnalogClockOpensASquareCentredWindow) {
    DelegateHarness d;
    d.start(analogOneClock());
    EXPECT_EQ(d.window().size(), QSize(460, 460));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(d.window().geometry().center().x() - area.center().x()), 1);
}

TEST(AppDelegate, StoredFrameIsRestoredAndMovesAreStoredAgain) {
    DelegateHarness d;
    AppSettings s = withStoredFrame();
    d.start(s);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(d.window().geometry(), QRect(40, screen.top() + 30, 500, 320));

    d.window().move(60, screen.top() + 70);
    ASSERT_TRUE(test::waitUntil([&] { return d.model().settings().windowLeft == 60.0; }, 2000));
    EXPECT_EQ(d.model().settings().windowTop, 70.0);
    EXPECT_EQ(d.model().settings().windowWidth, 500.0);
}

// A frame stored on a taller screen, or by another arrangement of screens,
// opens whole on the screen it lands on.
TEST(AppDelegate, AStoredFrameTallerThanTheRoomBelowItsTopOpensWholeOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    DelegateHarness d;
    AppSettings s = ModelHarness::quietSettings();
    s.windowLeft = 40;
    s.windowTop = screen.height() / 2;
    s.windowWidth = 500;
    s.windowHeight = screen.height();
    d.start(s);
    EXPECT_EQ(d.window().geometry(), QRect(screen.left() + 40, screen.top(), 500, screen.height()));
}

// Dragged by the clock on its screen, the window goes exactly as far as the
// pointer, and that is where it is stored.
TEST(AppDelegate, DraggingTheClockMovesTheWindowAsFarAsThePointerAndStoresIt) {
    DelegateHarness d;
    d.start(withStoredFrame());  // 40, 30 below the first screen's top
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint start = d.window().pos();
    ASSERT_EQ(start, QPoint(40, screen.top() + 30));
    // The middle of the one digital clock: nothing there takes the press.
    test::dragWithLeftButton(&d.window(), start + QPoint(250, 160), QPoint(200, 120), 10);
    EXPECT_EQ(d.window().pos(), start + QPoint(200, 120));
    EXPECT_EQ(d.model().settings().windowLeft, 240.0);
    EXPECT_EQ(d.model().settings().windowTop, 150.0);
    EXPECT_EQ(d.model().settings().windowWidth, 500.0);
}

TEST(AppDelegate, SwitchingToAnalogSquaresTheWindowAndStoresTheSquare) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());  // digital, one clock, 760 x 460
    const QPoint topLeft = d.window().geometry().topLeft();
    d.model().editSettings([](AppSettings& s) { s.displayMode = ClockDisplayMode::analog; });
    QApplication::processEvents();
    EXPECT_EQ(d.window().size(), QSize(460, 460));
    EXPECT_EQ(d.window().geometry().topLeft(), topLeft);
    // Stored even though the top-left corner never moved.
    EXPECT_EQ(d.model().settings().windowWidth, 460.0);
    EXPECT_EQ(d.model().settings().windowHeight, 460.0);
}

// Alerts dim the whole window: the toolbar and the window buttons lie under
// the overlay like everything else, also when the toolbar fades in while an
// alert is open, and the cards lie over them.
TEST(AppDelegate, AlertsLieOverTheToolbarAndTheWindowButtons) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());  // digital, one clock, 760 x 460
    ClockWindow& w = d.window();
    auto* root = qobject_cast<RootView*>(w.content());
    ASSERT_NE(root, nullptr);
    const auto pointInside = [&] { QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2, w.height() - 30))); };
    const auto pointAway = [&] { QCursor::setPos(w.mapToGlobal(QPoint(w.width() + 500, w.height() + 500))); };
    // The pointer in the window, away from the buttons: the toolbar shows.
    pointInside();
    ASSERT_TRUE(test::waitUntil([&] { return root->toolbarOpacity() >= 1.0; }, 2000));
    const QRect dots = w.windowButtonsGeometry();
    const QRect bar(root->toolbar()->mapTo(&w, QPoint(0, 0)), root->toolbar()->size());
    const QImage before = w.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The alert comes while the pointer is away; the toolbar fades in under it.
    pointAway();
    ASSERT_TRUE(test::waitUntil([&] { return root->toolbarOpacity() <= 0.0; }, 2000));
    AlarmSettings alarm;
    alarm.isEnabled = true;
    alarm.sound.source = SoundSource::builtIn;
    d.model().fireAlarm(1, alarm, d.model().now(), d.model().now());
    QApplication::processEvents();
    ASSERT_TRUE(root->alertOverlay()->isVisible());
    pointInside();
    ASSERT_TRUE(test::waitUntil([&] { return root->toolbarOpacity() >= 1.0; }, 2000));
    QApplication::processEvents();

    // One card in the middle leaves both corners to the dimming layer, which
    // darkens every pixel there to 40 %: in the picture the window shows
    // after its repaints so far, and in a whole new one.
    const QImage shown = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto& [what, after] : {std::pair{"shown", &shown}, std::pair{"repainted", &whole}}) {
        ASSERT_EQ(after->size(), before.size()) << what;
        for (const QRect& r : {dots, bar}) {
            int wrong = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb a = before.pixel(x, y), b = after->pixel(x, y);
                    const auto dimmed = [](int c) { return c * 102 / 255; };
                    wrong += std::abs(qRed(b) - dimmed(qRed(a))) > 2 || std::abs(qGreen(b) - dimmed(qGreen(a))) > 2 ||
                             std::abs(qBlue(b) - dimmed(qBlue(a))) > 2;
                }
            EXPECT_EQ(wrong, 0) << what << ": pixels not dimmed in " << r.x() << "," << r.y() << " " << r.width()
                                << "x" << r.height();
        }
    }

    // Leaving the window from the overlay hides the toolbar as leaving it
    // from anywhere else does.
    pointAway();
    EXPECT_TRUE(test::waitUntil([&] { return root->toolbarOpacity() <= 0.0; }, 2000));

    // Two cards in the smallest window reach the corner of the buttons; the
    // cards and the overlay take what lies there, not the buttons.
    w.resize(ClockWindow::kMinWidth, ClockWindow::kMinHeight);
    d.model().fireAlarm(2, alarm, d.model().now().addSecs(1), d.model().now().addSecs(1));
    QApplication::processEvents();
    ASSERT_EQ(root->alertOverlay()->cards().size(), 2u);
    const QRect shownDots = w.windowButtonsGeometry();
    for (const QPoint p : {QPoint(shownDots.left() + 7, shownDots.center().y()), shownDots.center(),
                           QPoint(shownDots.right() - 7, shownDots.center().y()),
                           QPoint(root->toolbar()->mapTo(&w, root->toolbar()->rect().center()))}) {
        QWidget* top = w.childAt(p);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top == root->alertOverlay() || root->alertOverlay()->isAncestorOf(top))
            << p.x() << "," << p.y() << " is " << top->metaObject()->className();
    }
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    w.grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/alerts_over_the_corner.png"));
}

TEST(AppDelegate, QuitAsksOnlyWithArmedAlarmsAndTheDockAnswerKeepsRunning) {
    DelegateHarness d;
    AppSettings s = ModelHarness::quietSettings();
    s.alarms[0].isEnabled = true;
    s.alarms[0].hour = 7;
    s.alarms[0].minute = 0;
    s.alarms[2].isEnabled = true;
    s.alarms[2].hour = 21;
    s.alarms[2].minute = 15;
    d.start(s);
    d.answer = QuitChoice::MinimizeToDock;
    d.delegate->requestQuit();
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0], (QStringList{QStringLiteral("Wecker 1 um 07:00\u00A0Uhr"), QStringLiteral("Wecker 3 um 21:15\u00A0Uhr")}));
    EXPECT_TRUE(d.window().isMinimized());

    // Nothing armed: no question at all.
    d.model().editSettings([](AppSettings& st) {
        for (AlarmSettings& a : st.alarms) a.isEnabled = false;
    });
    d.delegate->requestQuit();
    EXPECT_EQ(d.asked.size(), 1u);
}

// Every way out of full screen into the dock stores the windowed frame.
TEST(AppDelegate, LeavingFullScreenIntoTheDockKeepsTheWindowedFrame) {
    for (const bool quitGuard : {false, true}) {
        DelegateHarness d;
        AppSettings s = withStoredFrame();
        s.alarms[0].isEnabled = true;  // so that quitting asks
        d.start(s);
        d.delegate->toggleClockFullScreen();  // F11
        ASSERT_TRUE(test::waitUntil([&] { return d.window().isFullScreen(); }, 2000));
        if (quitGuard) {
            d.answer = QuitChoice::MinimizeToDock;  // "Ins Dock ablegen"
            d.delegate->requestQuit();
        } else {
            d.window().close();  // Alt+F4
        }
        ASSERT_TRUE(test::waitUntil([&] { return d.window().isMinimized(); }, 2000)) << quitGuard;
        const AppSettings& after = d.model().settings();
        EXPECT_EQ(after.windowLeft, 40.0) << quitGuard;
        EXPECT_EQ(after.windowTop, 30.0) << quitGuard;
        EXPECT_EQ(after.windowWidth, 500.0) << quitGuard;
        EXPECT_EQ(after.windowHeight, 320.0) << quitGuard;
    }
}

// On X11 the window leaves the full-screen state before the window manager
// hands back the windowed size; moves and resizes reported meanwhile still
// show the full-screen geometry. The window's signals play that order here.
TEST(AppDelegate, FullScreenGeometryReportedAfterLeavingIsNotStored) {
    DelegateHarness d;
    AppSettings s = withStoredFrame();
    d.start(s);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect windowed = d.window().geometry();
    auto stored = [&] {
        const AppSettings& a = d.model().settings();
        return QRect(int(*a.windowLeft), screen.top() + int(*a.windowTop), int(*a.windowWidth), int(*a.windowHeight));
    };

    Q_EMIT d.window().fullScreenWillEnter();
    d.window().setGeometry(screen);  // what the window manager gives
    Q_EMIT d.window().fullScreenEntered();
    Q_EMIT d.window().fullScreenExited();  // the state has turned, the size not yet
    QApplication::processEvents();
    EXPECT_EQ(stored(), windowed);
    Q_EMIT d.window().moved();  // a late report of the full-screen geometry
    Q_EMIT d.window().resizeSettled();
    EXPECT_EQ(stored(), windowed);

    // The windowed size arrives; from then on the window's own frame counts.
    d.window().setGeometry(windowed);
    QApplication::processEvents();
    d.window().move(windowed.topLeft() + QPoint(25, 15));
    ASSERT_TRUE(test::waitUntil([&] { return d.model().settings().windowLeft == 65.0; }, 2000));
    EXPECT_EQ(stored(), windowed.translated(25, 15));
}

TEST(AppDelegate, ClosingTheClockWindowPutsItIntoTheDock) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    d.window().close();
    EXPECT_TRUE(d.window().isMinimized());
    d.delegate->showClock();
    EXPECT_FALSE(d.window().isMinimized());
}

TEST(AppDelegate, SettingsWindowOpensBesideClosesOnEscAndIsReused) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    QWidget* settings = d.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Einstellungen – Corvane"));
    EXPECT_EQ(settings->minimumSize(), QSize(820, 520));
    // Never opened before: placed where the placement rule puts it (the rule
    // itself is covered by the frame tests). The headless screen is narrower
    // than the window's minimum width, so only the top edge is exact here.
    const QRectF area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = toWindowRect(placeSettingsWindow(QRectF(d.window().geometry()), area));
    EXPECT_EQ(settings->geometry().top(), placed.top());
    EXPECT_GE(settings->width(), std::min(placed.width(), 820));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(settings, &esc);
    EXPECT_FALSE(d.model().isSettingsOpen());
    EXPECT_FALSE(settings->isVisible());

    // The window's close button closes the settings in the model too.
    d.model().openSettings();
    QApplication::processEvents();
    EXPECT_EQ(d.delegate->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
    settings->close();
    EXPECT_FALSE(d.model().isSettingsOpen());
}

// Linux desktops show no menu bar for the program: a right click anywhere
// in either window that no control claims brings up the whole menu.
TEST(AppDelegate, ARightClickInEitherWindowShowsTheProgramsMenu) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    QWidget* settings = d.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    // Each time, in each window, the menu belongs to the window it opens
    // from: a pop-up of that window, not one of its own (Qt's Wayland
    // platform otherwise guesses from the keyboard focus, which some
    // compositors leave with no window after the first menu).
    for (const int round : {1, 2}) {
        for (QWidget* window : {static_cast<QWidget*>(&d.window()), settings}) {
            SCOPED_TRACE(window->windowTitle().toStdString() + " " + std::to_string(round));
            const QPoint at(window->width() / 2, window->height() - 30);
            QWidget* target = window->childAt(at);
            if (!target) target = window;
            QContextMenuEvent click(QContextMenuEvent::Mouse, target->mapFrom(window, at), window->mapToGlobal(at));
            QApplication::sendEvent(target, &click);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "nothing opened";
            QStringList tops;
            for (QAction* a : menu->actions()) tops << a->text();
            EXPECT_EQ(tops, (QStringList{QStringLiteral("Corvane"), QStringLiteral("Bearbeiten"), QStringLiteral("Fenster")}));
            ASSERT_NE(menu->windowHandle(), nullptr);
            EXPECT_EQ(menu->windowHandle()->transientParent(), window->windowHandle());
            // At the pointer (above it where the screen ends below).
            EXPECT_TRUE(menu->geometry().adjusted(-1, -1, 1, 1).contains(window->mapToGlobal(at)));
            menu->close();
            QApplication::processEvents();
        }
    }
}

TEST(AppDelegate, TheAboutBoxShowsIconNameVersionAndSummaryWhole) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    QAction* about = nullptr;
    for (QAction* a : d.window().actions())
        if (a->text() == QStringLiteral("Über Corvane")) about = a;
    ASSERT_NE(about, nullptr);
    about->trigger();
    QApplication::processEvents();
    AboutBox* box = d.delegate->aboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Über Corvane"));
    EXPECT_NE(box->findChild<AppIcon*>(), nullptr);

    QStringList shown;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        shown << label->text();
        // Laid out at least as wide as the text: nothing is cut.
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Corvane")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Version " CORVANE_VERSION)));
    EXPECT_TRUE(shown.contains(AboutBox::summary()));
    EXPECT_EQ(box->size(), box->sizeHint()) << "sized to its content";
    // Room for the title in the frame's title bar, beside its buttons.
    EXPECT_GE(box->width(), 3 * QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) / 2);

    // Asked again: the same box comes forward; Return closes it.
    about->trigger();
    EXPECT_EQ(d.delegate->aboutBox(), box);
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.delegate->aboutBox(), nullptr);
}

// The settings window's frame is a file of its own: it comes back where it
// was, and a save that cannot finish leaves the previous frame whole, says
// why in the log, and is made good by the next close.
TEST(AppDelegate, SettingsWindowFrameSurvivesAFailedSave) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    const QString stateFile = d.model().settingsService().windowStateFilePath();
    QWidget* settings = d.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    settings->close();
    d.model().settingsService().waitUntilIdle();  // the frame is written there
    const QByteArray saved = [&] {
        QFile f(stateFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(saved.startsWith("[CorvaneSettings]\ngeometry=")) << saved.toStdString();

    d.model().openSettings();
    QApplication::processEvents();
    const QPoint movedTo = settings->geometry().topLeft() + QPoint(17, 9);
    settings->move(settings->pos() + QPoint(17, 9));
    // Stored is where the window system reports it.
    ASSERT_TRUE(test::waitUntil([&] { return settings->windowHandle()->position() == movedTo; }, 2000));
    QApplication::processEvents();
    const QByteArray moved = settings->saveGeometry().toHex();
    {
        test::LogCapture log;
        corvane::testing::ScopedWriteFault fault(WriteStage::write, ENOSPC);
        settings->close();
        d.model().settingsService().waitUntilIdle();  // the frame is written there
        EXPECT_EQ(log.lines, QStringList{QStringLiteral("Größe und Position des Einstellungsfensters konnten nicht "
                                                        "gespeichert werden: Kein Speicherplatz mehr frei")});
    }
    const auto stored = [&] {
        QFile f(stateFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(stored(), saved);
    {
        SettingsWindow again(d.model(), stateFile);
        EXPECT_TRUE(again.restoreFrame());
    }

    d.model().openSettings();
    QApplication::processEvents();
    {
        test::LogCapture log;
        settings->close();
        d.model().settingsService().waitUntilIdle();  // the frame is written there
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();
    }
    const QByteArray size = QByteArray::number(settings->width()) + "x" + QByteArray::number(settings->height());
    EXPECT_EQ(stored(), "[CorvaneSettings]\ngeometry=" + moved + "\nsize=" + size + "\n");
}

// A size is kept wherever it was stored, a place only where the window
// system reported one: native Wayland reports every window at 0,0 and the
// XWayland of wlroots compositors never reports the program's own moves.
// What was stored where a place was known stays for the next start there.
TEST(AppDelegate, TheClockWindowStoresItsSizeAlwaysAndAPlaceOnlyWhereReported) {
    const struct {
        const char* what;
        bool positionsKnown;
        bool movesReported;
        QPoint storedPlace;  // after a move to 60, 70 (below the first screen's top)
    } cases[] = {
        {"moves reported", true, true, QPoint(60, 70)},
        {"moves never reported", true, false, QPoint(40, 30)},
        {"no places at all (native Wayland)", false, false, QPoint(40, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        corvane::testing::ScopedWindowPositionsKnown positions(c.positionsKnown);
        std::optional<corvane::testing::ScopedUnreportedMoves> silent;
        if (!c.movesReported) silent.emplace();
        DelegateHarness d;
        d.start(withStoredFrame());  // 40, 30 with 500 by 320
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        d.window().move(60, screen.top() + 70);
        d.window().resize(600, 400);
        ASSERT_TRUE(test::waitUntil([&] { return d.model().settings().windowWidth == 600.0; }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(d.model().settings().windowHeight, 400.0);
        EXPECT_EQ(d.model().settings().windowLeft, c.storedPlace.x());
        EXPECT_EQ(d.model().settings().windowTop, c.storedPlace.y());
    }
}

// A size stored without a place (what a session without places writes)
// opens the window at that size, centred, wherever places are known or not,
// and stays stored.
TEST(AppDelegate, ASizeStoredWithoutAPlaceIsKept) {
    for (const bool positionsKnown : {true, false}) {
        SCOPED_TRACE(positionsKnown ? "places known" : "no places");
        corvane::testing::ScopedWindowPositionsKnown positions(positionsKnown);
        DelegateHarness d;
        AppSettings s = analogOneClock();  // would open square without a size
        s.windowWidth = 610;
        s.windowHeight = 390;
        d.start(s);
        EXPECT_EQ(d.window().size(), QSize(610, 390));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE((d.window().geometry().center() - area.center()).manhattanLength(), 2);
        QTest::qWait(100);
        EXPECT_EQ(d.model().settings().windowWidth, 610.0);
        EXPECT_EQ(d.model().settings().windowHeight, 390.0);
    }
}

// The settings window keeps its size wherever it was saved and its place
// only as the window system reported it; a user who only ever runs where no
// places are known still gets the size back.
TEST(AppDelegate, TheSettingsWindowStoresItsSizeAlwaysAndAPlaceOnlyWhereReported) {
    DelegateHarness d;
    d.start(withStoredFrame());  // 40, 30 with 500 by 320
    const QString stateFile = d.model().settingsService().windowStateFilePath();
    QWidget* settings = d.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    const QPoint beside = settings->pos();
    // Where a window restored from what is stored stands, and its size.
    const auto restored = [&] {
        SettingsWindow probe(d.model(), stateFile);
        const bool placed = probe.restoreFrame();
        return std::make_tuple(placed, probe.pos(), probe.size());
    };

    // Never stored, no places known: the size alone.
    {
        corvane::testing::ScopedWindowPositionsKnown wayland(false);
        settings->resize(820, 600);
        settings->close();
        d.model().settingsService().waitUntilIdle();  // the frame is written there
    }
    EXPECT_EQ(restored(), std::make_tuple(false, QPoint(0, 0), QSize(820, 600)));
    // ... which a start where places are known takes, beside the clock window.
    {
        DelegateHarness later;
        later.h.paths = d.h.paths;
        later.start(withStoredFrame());
        ASSERT_NE(later.openSettingsWindow(), nullptr);
        EXPECT_EQ(later.delegate->settingsWindow()->size(), QSize(820, 600));
        EXPECT_EQ(later.delegate->settingsWindow()->pos(), beside);
        later.delegate->settingsWindow()->hide();
    }

    // Moved where the window system reports nothing: the place it had is
    // what the file keeps.
    d.openSettingsWindow();
    QTest::qWait(50);
    const QPoint placeBefore = [&] {
        SettingsWindow probe(d.model(), stateFile);
        probe.restoreGeometry(settings->saveGeometry());
        return probe.pos();
    }();
    {
        corvane::testing::ScopedUnreportedMoves silent;
        settings->move(settings->pos() + QPoint(13, 7));
        settings->resize(820, 610);
        QTest::qWait(50);
        settings->close();
        d.model().settingsService().waitUntilIdle();  // the frame is written there
    }
    EXPECT_EQ(restored(), std::make_tuple(true, placeBefore, QSize(820, 610)));

    // No places at all: the size changes, the place stays.
    d.openSettingsWindow();
    {
        corvane::testing::ScopedWindowPositionsKnown wayland(false);
        settings->setGeometry(0, 0, 820, 560);
        QTest::qWait(50);
        settings->close();
        d.model().settingsService().waitUntilIdle();  // the frame is written there
    }
    EXPECT_EQ(restored(), std::make_tuple(true, placeBefore, QSize(820, 560)));
}

TEST(AppDelegate, ShutdownWritesThePendingChangeAtOnce) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    d.model().editSettings([](AppSettings& s) { s.userName = QStringLiteral("Jakob"); });
    d.delegate->shutdown();
    SettingsService reader(d.h.paths);
    EXPECT_EQ(reader.load().settings.userName, QStringLiteral("Jakob"));
}

// No window is left to show it: a settings window frame that cannot be
// stored at quit goes to the log with its cause, beside the settings' own
// failure; saves that succeed leave no line.
TEST(AppDelegate, AFailedFrameSaveAtQuitIsLoggedWithItsCause) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing saves" : "good saves");
        DelegateHarness d;
        d.start(ModelHarness::quietSettings());
        ASSERT_NE(d.openSettingsWindow(), nullptr);
        test::LogCapture log;
        {
            std::optional<corvane::testing::ScopedWriteFault> fault;
            if (fails) fault.emplace(WriteStage::write, ENOSPC);
            d.delegate->shutdown();
        }
        const std::string all = log.lines.join(u'\n').toStdString();
        if (!fails) {
            EXPECT_TRUE(log.lines.isEmpty()) << all;
            continue;
        }
        // The widget's snapshot, refreshed on the way out, fails the same way.
        ASSERT_EQ(log.lines.size(), 3) << all;
        EXPECT_TRUE(log.lines[0].startsWith(
            QStringLiteral("Beim Beenden: Größe und Position des Einstellungsfensters konnten nicht gespeichert")))
            << all;
        EXPECT_TRUE(log.lines[0].endsWith(QStringLiteral("Kein Speicherplatz mehr frei"))) << all;
        EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("Die Datei für das Widget konnte nicht geschrieben werden: "
                                                           "Kein Speicherplatz mehr frei")))
            << all;
        EXPECT_TRUE(log.lines[2].startsWith(QStringLiteral("Beim Beenden: Einstellungen konnten nicht gespeichert")))
            << all;
    }
}

// Qt's own windows (dialogs, menus, pop-up lists) match the theme from the
// first window on and follow every change of it.
TEST(AppDelegate, TheProgramsPaletteFollowsTheTheme) {
    DelegateHarness d;
    AppSettings s = ModelHarness::quietSettings();
    s.theme = ThemeMode::dark;
    d.start(s);
    const auto shown = [] {
        const QPalette p = QApplication::palette();
        return std::make_pair(p.color(QPalette::Window), p.color(QPalette::WindowText));
    };
    const ThemeColors dark = d.model().theme();
    ASSERT_TRUE(dark.isDark);
    EXPECT_EQ(shown(), std::make_pair(dark.background.toQColor(), dark.foreground.toQColor()));
    EXPECT_EQ(QApplication::palette("QMenu").color(QPalette::Window), dark.background.toQColor());

    d.model().editSettings([](AppSettings& next) { next.theme = ThemeMode::light; });
    QApplication::processEvents();
    const ThemeColors light = d.model().theme();
    ASSERT_FALSE(light.isDark);
    EXPECT_EQ(shown(), std::make_pair(light.background.toQColor(), light.foreground.toQColor()));
}

// The settings window's frame is written on the write queue: on a disk that
// does not answer, closing the window returns at once, and the frame is
// stored once the disk answers.
TEST(AppDelegate, ClosingTheSettingsWindowWaitsForNoDisk) {
    DelegateHarness d;
    d.start(ModelHarness::quietSettings());
    const QString stateFile = d.model().settingsService().windowStateFilePath();
    QWidget* settings = d.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    {
        corvane::testing::ScopedWriteGate hung(WriteStage::sync, std::chrono::seconds(5));
        QElapsedTimer took;
        took.start();
        settings->close();
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_FALSE(settings->isVisible());
        ASSERT_TRUE(test::waitUntil([] { return corvane::testing::ScopedWriteGate::waiting() > 0; }, 3000));
        EXPECT_FALSE(QFile::exists(stateFile));
    }
    d.model().settingsService().waitUntilIdle();
    QFile stored(stateFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("[CorvaneSettings]\ngeometry="));
}
