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
// system does not carry out a program's own moves (the XWayland of wlroots
// compositors, which does not even answer them), does the window system
// take the move over.

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <Qt>
#include <functional>
#include <memory>

class QMouseEvent;
class QWindow;

namespace corvane {

class ReportedPlace;

class WindowDrag {
public:
    // `moveWindow` puts the dragged window at a place on the screen
    // (QWidget::move, so the widget knows its place at once).
    explicit WindowDrag(std::function<void(QPoint)> moveWindow);
    ~WindowDrag();
    WindowDrag(const WindowDrag&) = delete;
    WindowDrag& operator=(const WindowDrag&) = delete;

    // A left press on a spot that moves the window, which stands at
    // `windowPos` (QWidget::pos()). Other buttons are not taken: false.
    bool press(const QMouseEvent& event, QPoint windowPos);

    // Moves `window` where it belongs with the pointer where `event` has
    // it. Nothing while the pointer is still within the drag distance of the
    // press, once the window system has taken the move, while `window` is
    // full screen, and when `window` is null (which only tells a click from
    // a drag).
    //
    // The window system has kMoveVerdictMs from the first of these moves to
    // report one carried out. When it does not (it answers with the old
    // place, or not at all), the window goes back to where it last reported
    // it, the press still held is handed to the window system, and every
    // later drag of this window goes to it at once.
    void follow(const QMouseEvent& event, QWindow* window);

    // Ends the press with the left button's release: true when it stayed a
    // click (it never went past the drag distance).
    bool release(const QMouseEvent& event);

    // A press that has not ended yet.
    bool isPressed() const { return state_ != State::idle; }
    // ... that has gone past the drag distance.
    bool isDragging() const { return state_ != State::idle && state_ != State::pressed; }

    // How long a window system that honours moves may take to report one.
    static constexpr int kMoveVerdictMs = 400;

private:
    // stuck: the window system neither carries out the program's moves nor
    // takes the drag; the press moves nothing until it ends.
    enum class State { idle, pressed, dragging, handedOver, stuck };
    // What the window system does with the program's own moves, once seen.
    enum class Moves { unknown, honoured, ignored };

    bool handOver(QPointF global);
    void watch(QWindow* window);
    void judge();

    std::function<void(QPoint)> moveWindow_;
    State state_ = State::idle;
    QPoint pressGlobal_;
    QPoint pressWindow_;
    QPointF lastGlobal_;
    QPointer<QWindow> window_;
    std::unique_ptr<ReportedPlace> reports_;
    Moves moves_ = Moves::unknown;
    // While the verdict is pending: where the window stood before the
    // program's moves.
    QPoint verdictFrom_;
    QTimer verdict_;
};

// Starts the window system's own move (no `edges`) or resize of `window`
// for a left press at `global`. When it took the press over, its release
// never reaches the program: the press is ended here, so hover, cursor and
// the next click are not held by it. False when the window system offers
// neither.
bool handPressToWindowSystem(QWindow* window, Qt::Edges edges, QPointF global);

namespace testing {
// Stands in for the window system's move and resize while it lives.
class ScopedWindowSystemMoves {
public:
    explicit ScopedWindowSystemMoves(std::function<bool(QWindow*, Qt::Edges)> start);
    ~ScopedWindowSystemMoves();
    ScopedWindowSystemMoves(const ScopedWindowSystemMoves&) = delete;
    ScopedWindowSystemMoves& operator=(const ScopedWindowSystemMoves&) = delete;
};
}  // namespace testing

}  // namespace corvane
