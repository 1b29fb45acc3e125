#pragma once

// Moving a frameless window by dragging it with the left button, for every
// window of both programs that moves that way.
//
// Under X11 the window follows the pointer itself, window manager or not, so
// the point grabbed stays under the pointer for the whole drag. Handing the
// drag to a window manager (_NET_WM_MOVERESIZE) would not: it moves the
// window on from wherever the pointer has got to by the time the request
// arrives, and the way to the drag threshold, with any motion still queued,
// is lost. Where the window system places the windows itself (Wayland, and
// the XWayland of a Wayland compositor, which a wlroots compositor does not
// let a program move at all) the drag is handed to it at the press, before
// the pointer has gone anywhere. Only a press that may still be a click
// waits for the drag threshold where the window system would not give its
// release back (native Wayland). Where an X11 window manager turns out not
// to carry out a program's own moves, the window system takes the move over
// too.

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;
class QWindow;

namespace corvane {

class ReportedPlace;

class WindowDrag {
public:
    // What else a press on the dragged spots may be.
    enum class Press { dragOnly, mayBeClick };

    // `moveWindow` puts the dragged window at a place on the screen
    // (QWidget::move, so the widget knows its place at once).
    explicit WindowDrag(std::function<void(QPoint)> moveWindow, Press press = Press::dragOnly);
    ~WindowDrag();
    WindowDrag(const WindowDrag&) = delete;
    WindowDrag& operator=(const WindowDrag&) = delete;

    // A left press on a spot that moves `window`, which stands at
    // `windowPos` (QWidget::pos()); a null `window` only tells a click from
    // a drag. Other buttons are not taken: false.
    bool press(const QMouseEvent& event, QPoint windowPos, QWindow* window);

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
    // later drag of this window, whatever spot it starts on, goes to it at
    // once.
    void follow(const QMouseEvent& event, QWindow* window);

    // Ends the press with the left button's release: true when it stayed a
    // click (it never went past the drag distance; for a press the window
    // system took, its release came back where the press was, with the
    // window still where it stood).
    bool release(const QMouseEvent& event);

    // A press that has not ended yet.
    bool isPressed() const { return state_ != State::idle; }
    // ... that has gone past the drag distance.
    bool isDragging() const { return state_ != State::idle && state_ != State::pressed; }

    // How long a window system that honours moves may take to report one.
    static constexpr int kMoveVerdictMs = 400;

private:
    // takenAtPress: the window system took the press itself. stuck: the
    // window system neither carries out the program's moves nor takes the
    // drag; the press moves nothing until it ends.
    enum class State { idle, pressed, dragging, takenAtPress, handedOver, stuck };
    // What the window system does with the program's own moves, once seen;
    // kept with the window, for every drag of it.
    enum class Moves { unknown, honoured, ignored };

    bool handOver(QPointF global);
    void handOverAtPress(QWindow* window, QPointF global);
    void watch(QWindow* window);
    Moves moves() const;
    void setMoves(Moves moves);
    void judge();

    std::function<void(QPoint)> moveWindow_;
    Press pressKind_;
    State state_ = State::idle;
    QPoint pressGlobal_;
    QPoint pressWindow_;
    std::optional<QPoint> placeAtPress_;
    QPointF lastGlobal_;
    QPointer<QWindow> window_;
    std::unique_ptr<ReportedPlace> reports_;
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
