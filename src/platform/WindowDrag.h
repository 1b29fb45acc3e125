#pragma once

// Moving a frameless window by dragging it with the left button, for every
// window of both programs that moves that way.
//
// The window follows the pointer itself, window manager or not, so the point
// grabbed stays under the pointer for the whole drag. Handing the drag to a
// window manager (_NET_WM_MOVERESIZE) would not: it moves the window on from
// wherever the pointer has got to by the time the request arrives, and the
// way to the drag threshold, with any motion still queued, is lost. Only
// where windows cannot place themselves (Wayland), or where the window
// manager ignores a program's own moves (some compositors' XWayland), does
// the window system take the move over.

#include <QPoint>
#include <QPointF>
#include <Qt>
#include <functional>
#include <optional>

class QMouseEvent;
class QWindow;

namespace corvane {

class WindowDrag {
public:
    // A left press on a spot that moves the window, which stands at
    // `windowPos` (QWidget::pos()). Other buttons are not taken: false.
    bool press(const QMouseEvent& event, QPoint windowPos);

    // Where the window belongs with the pointer where `event` has it; the
    // caller moves it there (QWidget::move, so the widget knows its place at
    // once). Nothing while the pointer is still within the drag distance of
    // the press, once the window system has taken the move, while `window`
    // is full screen, and when `window` is null (which only tells a click
    // from a drag). When the window system has not moved the window a while
    // after the first of these moves, it ignores them: the drag is handed
    // to it.
    std::optional<QPoint> follow(const QMouseEvent& event, QWindow* window);

    // Ends the press with the left button's release: true when it stayed a
    // click (it never went past the drag distance).
    bool release(const QMouseEvent& event);

    // A press that has not ended yet.
    bool isPressed() const { return state_ != State::idle; }
    // ... that has gone past the drag distance.
    bool isDragging() const { return state_ == State::dragging || state_ == State::handedOver; }

    // How long a window system that honours moves may take to show one.
    static constexpr qint64 kMoveVerdictMs = 400;

private:
    enum class State { idle, pressed, dragging, handedOver };
    State state_ = State::idle;
    QPoint pressGlobal_;
    QPoint pressWindow_;
    // Where the window system had the window when our moves began, and
    // when they began; absent until the first one.
    std::optional<QPoint> startFrame_;
    qint64 firstMoveAt_ = 0;
};

// Starts the window system's own move (no `edges`) or resize of `window`
// for a left press at `global`. When it took the press over, its release
// never reaches the program: the press is ended here, so hover, cursor and
// the next click are not held by it. False when the window system offers
// neither.
bool handPressToWindowSystem(QWindow* window, Qt::Edges edges, QPointF global);

namespace testing {
// Stands in for the window system's move and resize, and for the clock the
// verdict on own moves is taken by, while it lives.
class ScopedWindowSystemMoves {
public:
    ScopedWindowSystemMoves(std::function<bool(QWindow*, Qt::Edges)> start, std::function<qint64()> now);
    ~ScopedWindowSystemMoves();
    ScopedWindowSystemMoves(const ScopedWindowSystemMoves&) = delete;
    ScopedWindowSystemMoves& operator=(const ScopedWindowSystemMoves&) = delete;
};
}  // namespace testing

}  // namespace corvane
