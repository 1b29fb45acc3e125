#pragma once

#include <QList>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <QApplication>
#include <QMouseEvent>

#include <functional>
#include <vector>

#include "platform/DisplayServer.h"
#include "platform/WindowDrag.h"

namespace corvane::test {

// Presses the left button at `from` on the screen, moves the pointer by `by`
// in `steps` even steps and lets go there, the way the window system reports
// it: each event goes to the window and from it to the widget under the
// pointer (or the one the press went to), with the position on the screen
// and in the window where that stands at that moment, since the window may
// move under the pointer.
inline void dragWithLeftButton(QWidget* window, QPoint from, QPoint by, int steps) {
    QWindow* handle = window->windowHandle();
    const auto inWindow = [&](QPoint onScreen) { return onScreen - handle->position(); };
    QTest::mousePress(handle, Qt::LeftButton, {}, inWindow(from));
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(handle, inWindow(from + by * i / steps));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, inWindow(from + by));
}

// The drags every window moved by its background must follow exactly: the
// way to the drag threshold counts, and a click that wobbles moves nothing.
struct DragCase {
    const char* what;
    QPoint by;
    int steps;
    QPoint moved;
};
inline constexpr DragCase kDragCases[] = {
    {"in ten steps", QPoint(200, 120), 10, QPoint(200, 120)},
    {"in one jump", QPoint(-150, 40), 1, QPoint(-150, 40)},
    {"slowly, a pixel at a time", QPoint(30, -20), 50, QPoint(30, -20)},
    {"a click that wobbles", QPoint(2, 1), 3, QPoint(0, 0)},
};

// Stands in for the window system's move and resize: records what it was
// asked to take over, and carries out `moves` (if set) on the window it was
// asked to move, as the window system's own move would.
struct WindowSystemMoves {
    QList<Qt::Edges> asked;
    std::function<void(QWindow*)> moves;
    corvane::testing::ScopedWindowSystemMoves scope{[this](QWindow* window, Qt::Edges e) {
        asked << e;
        if (moves && !e) moves(window);
        return true;
    }};
};

// The window systems a drag meets, and whether the window system takes the
// press itself: where it places the windows (native Wayland, the XWayland
// of a Wayland compositor) the drag is its before the pointer has gone
// anywhere; under X11 the window follows the pointer itself.
struct WindowSystemCase {
    const char* what;
    bool positionsKnown;
    bool xwayland;
    bool takesPress;
};
inline constexpr WindowSystemCase kWindowSystemCases[] = {
    {"X11", true, false, false},
    {"XWayland", true, true, true},
    {"native Wayland", false, false, true},
};

// Sets up the window system of `c` while it lives.
struct ScopedWindowSystem {
    corvane::testing::ScopedWindowPositionsKnown positions;
    corvane::testing::ScopedXWayland xwayland;
    explicit ScopedWindowSystem(const WindowSystemCase& c) : positions(c.positionsKnown), xwayland(c.xwayland) {}
};

// What became of one drag: what the window system was asked to take over
// by the time the button was pressed, and how far the program itself moved
// the window with the pointer.
struct DragOutcome {
    QList<Qt::Edges> askedAtPress;
    QPoint movedByProgram;
};

// Drags `window` twice by `by`, from `grabbed` (in the window), as the
// window system reports it to the window, for WindowSystemMoves `system`.
inline std::vector<DragOutcome> dragTwice(QWidget* window, WindowSystemMoves& system, QPoint grabbed, QPoint by) {
    QWindow* handle = window->windowHandle();
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(global - window->pos()), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    std::vector<DragOutcome> outcomes;
    for (int drag = 0; drag < 2; ++drag) {
        system.asked.clear();
        const QPoint start = window->pos();
        const QPoint from = start + grabbed;
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        DragOutcome outcome{system.asked, {}};
        send(QEvent::MouseMove, from + by, Qt::NoButton, Qt::LeftButton);
        outcome.movedByProgram = window->pos() - start;
        send(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        outcomes.push_back(outcome);
    }
    return outcomes;
}

}  // namespace corvane::test
