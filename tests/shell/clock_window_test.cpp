#include <gtest/gtest.h>

#include "PointerDrag.h"
#include "TestWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include "platform/DisplayServer.h"
#include "platform/ReportedPlace.h"
#include "platform/WindowDrag.h"
#include "shell/ClockWindow.h"

using namespace corvane;
namespace test = corvane::test;
using test::WindowSystemMoves;

TEST(ClockWindow, StartsAtItsDefaultSizeAndKeepsItsMinimum) {
    ClockWindow w;
    EXPECT_EQ(w.size(), QSize(760, 460));
    EXPECT_EQ(w.minimumSize(), QSize(360, 300));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.resize(100, 100);
    EXPECT_EQ(w.size(), QSize(360, 300));
}

TEST(ClockWindow, ClosingIsOnlyARequest) {
    ClockWindow w;
    w.show();
    QSignalSpy close(&w, &ClockWindow::closeRequested);
    EXPECT_FALSE(w.close());  // the event is refused
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(close.count(), 1);
}

TEST(ClockWindow, WindowButtonsSitInTheTopLeftStripAndReachTheirSignals) {
    ClockWindow w;
    auto* content = new QWidget;
    w.setContent(content);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect strip = w.windowButtonsGeometry();
    // The content leaves the first 82 points free at the top left.
    EXPECT_LE(strip.right(), 82);
    EXPECT_LE(strip.bottom(), 40);
    EXPECT_EQ(content->geometry(), w.rect());

    QSignalSpy close(&w, &ClockWindow::closeRequested);
    QSignalSpy minimize(&w, &ClockWindow::minimizeRequested);
    QSignalSpy full(&w, &ClockWindow::fullScreenToggleRequested);
    QWidget* buttons = w.childAt(strip.center());
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons, content);
    const int step = strip.width() / 3;
    for (int i = 0; i < 3; ++i) {
        const QPoint p(step * i + step / 2, strip.height() / 2);
        QTest::mouseClick(buttons, Qt::LeftButton, {}, p);
    }
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(minimize.count(), 1);
    EXPECT_EQ(full.count(), 1);
}

TEST(ClockWindow, FullScreenRoundTripIsReportedOnceEachWay) {
    ClockWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setFullScreenTimeout(100);
    QSignalSpy will(&w, &ClockWindow::fullScreenWillEnter);
    QSignalSpy entered(&w, &ClockWindow::fullScreenEntered);
    QSignalSpy failed(&w, &ClockWindow::fullScreenFailed);
    QSignalSpy exited(&w, &ClockWindow::fullScreenExited);
    w.toggleFullScreen();
    EXPECT_EQ(will.count(), 1);
    // Either the platform confirms or the timeout gives up; never both.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return entered.count() + failed.count() == 1; }, 1000));
    QTest::qWait(150);
    EXPECT_EQ(entered.count() + failed.count(), 1);
    if (entered.count() == 1) {
        EXPECT_FALSE(w.isFullScreenPending());
        w.toggleFullScreen();
        ASSERT_TRUE(corvane::test::waitUntil([&] { return exited.count() == 1; }, 1000));
        EXPECT_EQ(will.count(), 1);
    }
}

namespace {
// Shown at 300, 200, with content that takes no presses itself, as the
// clock screen's free spots.
void showAt300x200(ClockWindow& w) {
    w.setContent(new QWidget);
    w.move(300, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(test::waitUntil([&] { return w.pos() == QPoint(300, 200); }, 2000));
}
}  // namespace

// A drag on the background keeps the point grabbed under the pointer for the
// whole drag, the way to the drag threshold included, and the window reports
// each move (the saved frame follows them); a click that wobbles a little
// moves nothing.
TEST(ClockWindow, DragOnTheBackgroundKeepsTheGrabbedPointUnderThePointer) {
    for (const auto& c : test::kDragCases) {
        SCOPED_TRACE(c.what);
        ClockWindow w;
        ASSERT_NO_FATAL_FAILURE(showAt300x200(w));
        QSignalSpy moved(&w, &ClockWindow::moved);
        const QPoint grabbed(400, 300);
        const QPoint from = w.pos() + grabbed;

        test::dragWithLeftButton(&w, from, c.by, c.steps);

        EXPECT_EQ(w.pos() - QPoint(300, 200), c.moved);
        // Moved is what the window system reports, once it has.
        QTest::qWait(50);
        if (c.moved == QPoint()) {
            EXPECT_EQ(moved.count(), 0);
        } else {
            EXPECT_EQ(w.mapFromGlobal(from + c.by), grabbed);
            EXPECT_GE(moved.count(), 1);
            EXPECT_EQ(w.reportedPosition(), QPoint(300, 200) + c.moved);
        }
    }
}

// Full screen stands still however far the background is dragged.
TEST(ClockWindow, FullScreenDoesNotMoveWhenDragged) {
    ClockWindow w;
    w.setContent(new QWidget);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.toggleFullScreen();
    ASSERT_TRUE(test::waitUntil([&] { return w.isFullScreen(); }, 2000));
    QApplication::processEvents();
    const QRect full = w.geometry();
    test::dragWithLeftButton(&w, full.topLeft() + QPoint(300, 200), QPoint(200, 120), 10);
    EXPECT_EQ(w.geometry(), full);
    EXPECT_TRUE(w.isFullScreen());
}

namespace {

void sendMouse(QWindow* window, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(window->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

void sendMove(QWindow* window, QPoint global, Qt::MouseButtons buttons) {
    sendMouse(window, QEvent::MouseMove, global, Qt::NoButton, buttons);
}

}  // namespace

// Where the window system carries out the program's own moves, the window
// follows the pointer itself. Where it neither carries them out nor says a
// word (the XWayland of wlroots compositors), the window goes back to where
// it stands once the wait for a report is over, a press still held is
// handed to the window system, and the next drag goes to it at once. The
// window never reports a place it did not have.
TEST(WindowDrag, MovesTheWindowSystemDoesNotReportHandTheDragToIt) {
    const struct {
        const char* what;
        bool reported;
        bool letGoEarly;  // before the wait for a report is over
        QList<Qt::Edges> asked;
        QPoint moved;
    } cases[] = {
        {"reported", true, false, {}, QPoint(120, 60)},
        {"reported, let go early", true, true, {}, QPoint(120, 60)},
        {"unreported, held past the wait", false, false, {Qt::Edges()}, QPoint()},
        {"unreported, let go early", false, true, {}, QPoint()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClockWindow w;
        w.setContent(new QWidget);
        w.move(300, 200);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(test::waitUntil([&] { return w.reportedPosition() == QPoint(300, 200); }, 2000));
        std::optional<corvane::testing::ScopedUnreportedMoves> silent;
        if (!c.reported) silent.emplace();
        QSignalSpy moved(&w, &ClockWindow::moved);
        WindowSystemMoves system;
        QWindow* handle = w.windowHandle();
        const QPoint start = w.pos();
        const QPoint from = start + QPoint(400, 300);

        sendMouse(handle, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i) {
            sendMove(handle, from + QPoint(20 * i, 10 * i), Qt::LeftButton);
            QTest::qWait(10);
        }
        if (c.letGoEarly) sendMouse(handle, QEvent::MouseButtonRelease, from + QPoint(120, 60), Qt::LeftButton, {});
        QTest::qWait(WindowDrag::kMoveVerdictMs + 200);
        EXPECT_EQ(system.asked, c.asked);
        EXPECT_EQ(w.pos() - start, c.moved);
        EXPECT_EQ(w.reportedPosition(), c.reported ? start + c.moved : start);
        EXPECT_EQ(moved.isEmpty(), !c.reported);
        // A drag still held goes on with the pointer, unless the window
        // system has taken it.
        sendMove(handle, from + QPoint(200, 100), Qt::LeftButton);
        EXPECT_EQ(w.pos() - start, c.reported && !c.letGoEarly ? QPoint(200, 100) : c.moved);
        sendMouse(handle, QEvent::MouseButtonRelease, from + QPoint(200, 100), Qt::LeftButton, {});
        QApplication::processEvents();

        // The next drag: the window system that reported nothing gets it at
        // the first move past the drag distance.
        system.asked.clear();
        const QPoint again = w.pos() + QPoint(300, 200);
        sendMouse(handle, QEvent::MouseButtonPress, again, Qt::LeftButton, Qt::LeftButton);
        sendMove(handle, again + QPoint(30, 0), Qt::LeftButton);
        EXPECT_EQ(system.asked, c.reported ? QList<Qt::Edges>{} : QList<Qt::Edges>{Qt::Edges()});
        sendMouse(handle, QEvent::MouseButtonRelease, again + QPoint(30, 0), Qt::LeftButton, {});
        QApplication::processEvents();
    }
}

// Every drag of the clock window, the first too, is the window system's
// from the press on where it places the windows: nothing waits for it to
// show what it does with the program's own moves, and no way already gone
// is lost. Under X11 the window follows the pointer itself.
TEST(WindowDrag, WhereTheWindowSystemPlacesWindowsItTakesThePressItself) {
    for (const auto& c : test::kWindowSystemCases) {
        SCOPED_TRACE(c.what);
        test::ScopedWindowSystem windowSystem(c);
        ClockWindow w;
        ASSERT_NO_FATAL_FAILURE(showAt300x200(w));
        WindowSystemMoves system;
        for (const test::DragOutcome& drag : test::dragTwice(&w, system, QPoint(400, 300), QPoint(60, 30))) {
            EXPECT_EQ(drag.askedAtPress, c.takesPress ? QList<Qt::Edges>{Qt::Edges()} : QList<Qt::Edges>{});
            EXPECT_EQ(drag.movedByProgram, c.takesPress ? QPoint() : QPoint(60, 30));
        }
    }
}

// The window system keeps the release of a press it took over: hover must
// not stay with the widget pressed until the next click.
TEST(WindowDrag, APressHandedOverIsReleasedForTheWidgets) {
    struct Hover : QWidget {
        int moves = 0;
        explicit Hover(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
        void mouseMoveEvent(QMouseEvent* e) override {
            ++moves;
            e->ignore();  // on to the window, which drags
        }
    };
    const struct {
        const char* what;
        bool positionsKnown;
        QPoint pressAt;  // in the window
        Qt::Edges edges;
    } cases[] = {
        {"resize at the right edge", true, QPoint(758, 200), Qt::RightEdge},
        {"move where windows cannot place themselves", false, QPoint(200, 300), Qt::Edges()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        corvane::testing::ScopedWindowPositionsKnown positions(c.positionsKnown);
        ClockWindow w;
        auto* content = new QWidget;
        auto* left = new Hover(content);
        auto* right = new Hover(content);
        w.setContent(content);
        w.resize(760, 460);
        left->setGeometry(0, 0, 380, 460);
        right->setGeometry(380, 0, 380, 460);
        w.move(100, 100);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        WindowSystemMoves system;
        QWindow* handle = w.windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, c.pressAt);
        if (!c.edges) sendMove(handle, handle->mapToGlobal(c.pressAt + QPoint(40, 20)), Qt::LeftButton);
        ASSERT_EQ(system.asked, QList<Qt::Edges>{c.edges});
        QApplication::processEvents();  // the window system is done with it

        right->moves = 0;
        sendMove(handle, handle->mapToGlobal(QPoint(570, 230)), Qt::NoButton);
        EXPECT_EQ(right->moves, 1);
        // What the window system reports of the button when it gives the
        // pointer back, so the next case starts with it up.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(570, 230));
    }
}
