#include "platform/WindowDrag.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

#include "platform/DisplayServer.h"
#include "platform/ReportedPlace.h"

namespace corvane {

namespace {

std::function<bool(QWindow*, Qt::Edges)> g_start;

bool startSystemMoveOrResize(QWindow* window, Qt::Edges edges) {
    if (g_start) return g_start(window, edges);
    return edges ? window->startSystemResize(edges) : window->startSystemMove();
}

}  // namespace

bool handPressToWindowSystem(QWindow* window, Qt::Edges edges, QPointF global) {
    if (!window || !startSystemMoveOrResize(window, edges)) return false;
    // The window system keeps the release; without one the widget that took
    // the press would hold every later pointer event until the next click.
    // Posted: the press or move being handled must finish first.
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, window->mapFromGlobal(global),
                                                        global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    return true;
}

WindowDrag::WindowDrag(std::function<void(QPoint)> moveWindow, Press press)
    : moveWindow_(std::move(moveWindow)), pressKind_(press) {
    verdict_.setSingleShot(true);
    verdict_.setInterval(kMoveVerdictMs);
    QObject::connect(&verdict_, &QTimer::timeout, [this] { judge(); });
}

WindowDrag::~WindowDrag() = default;

bool WindowDrag::press(const QMouseEvent& event, QPoint windowPos, QWindow* window) {
    if (event.button() != Qt::LeftButton) return false;
    state_ = State::pressed;
    pressGlobal_ = event.globalPosition().toPoint();
    pressWindow_ = windowPos;
    if (!window || (window->windowStates() & Qt::WindowFullScreen)) return true;
    // A compositor's XWayland gives the release back once the pointer is
    // over one of its windows again, so there even a click survives the
    // window system taking the press; on native Wayland it would be lost.
    const bool atPress = runsOnXWayland() || (!windowPositionsKnown() && pressKind_ == Press::dragOnly);
    if (atPress) handOverAtPress(window, event.globalPosition());
    return true;
}

void WindowDrag::handOverAtPress(QWindow* window, QPointF global) {
    watch(window);
    placeAtPress_ = reports_->position();
    const bool taken = runsOnXWayland() ? startSystemMoveOrResize(window, {})
                                        : handPressToWindowSystem(window, {}, global);
    // Not taken: the window follows the pointer itself, as under X11.
    if (taken) state_ = State::takenAtPress;
}

void WindowDrag::watch(QWindow* window) {
    if (window == window_) return;
    window_ = window;
    verdict_.stop();
    reports_ = std::make_unique<ReportedPlace>(window);
    QObject::connect(reports_.get(), &ReportedPlace::reported, [this](QPoint at) {
        // Any place but the one the window had: the window system carries
        // out the program's moves.
        if (verdict_.isActive() && at != verdictFrom_) {
            verdict_.stop();
            setMoves(Moves::honoured);
        }
    });
}

namespace {
// Every drag of a window (its background, its map) learns from the first.
constexpr char kMovesProperty[] = "_corvane_own_moves";
}  // namespace

WindowDrag::Moves WindowDrag::moves() const {
    if (!window_) return Moves::unknown;
    return Moves(window_->property(kMovesProperty).toInt());
}

void WindowDrag::setMoves(Moves moves) {
    if (window_) window_->setProperty(kMovesProperty, int(moves));
}

bool WindowDrag::handOver(QPointF global) {
    if (!handPressToWindowSystem(window_, {}, global)) return false;
    state_ = State::handedOver;
    return true;
}

void WindowDrag::follow(const QMouseEvent& event, QWindow* window) {
    if (state_ == State::idle) return;
    // The release went elsewhere (a menu or another program took the
    // pointer meanwhile): the press is over.
    if (!(event.buttons() & Qt::LeftButton)) {
        state_ = State::idle;
        return;
    }
    if (state_ == State::takenAtPress || state_ == State::handedOver || state_ == State::stuck) return;
    const QPoint delta = event.globalPosition().toPoint() - pressGlobal_;
    if (state_ == State::pressed) {
        // Only a real drag moves the window, so a click that wobbles a
        // little still counts as a click.
        if (delta.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
        state_ = State::dragging;
    }
    if (!window || (window->windowStates() & Qt::WindowFullScreen)) return;
    watch(window);
    lastGlobal_ = event.globalPosition();
    if (!windowPositionsKnown()) {
        if (handOver(lastGlobal_)) return;
    } else if (moves() == Moves::ignored) {
        // Moving it here would only make the widget believe in a place the
        // window never gets.
        if (!handOver(lastGlobal_)) state_ = State::stuck;
        return;
    } else if (moves() == Moves::unknown && !verdict_.isActive()) {
        verdictFrom_ = pressWindow_;
        verdict_.start();
    }
    moveWindow_(pressWindow_ + delta);
}

void WindowDrag::judge() {
    // Nothing carried out in all that time: the window system ignores the
    // program's moves. The widget goes back to where the window still
    // stands, so what opens from it (a menu at the pointer) opens there,
    // and the window system moves it from now on.
    setMoves(Moves::ignored);
    moveWindow_(verdictFrom_);
    if (state_ == State::dragging && !handOver(lastGlobal_)) state_ = State::stuck;
}

bool WindowDrag::release(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return false;
    bool click = state_ == State::pressed;
    if (state_ == State::takenAtPress && pressKind_ == Press::mayBeClick) {
        const int wobble = (event.globalPosition().toPoint() - pressGlobal_).manhattanLength();
        click = wobble < QGuiApplication::styleHints()->startDragDistance() && reports_ &&
                reports_->position() == placeAtPress_;
    }
    state_ = State::idle;
    return click;
}

namespace testing {
ScopedWindowSystemMoves::ScopedWindowSystemMoves(std::function<bool(QWindow*, Qt::Edges)> start) {
    g_start = std::move(start);
}
ScopedWindowSystemMoves::~ScopedWindowSystemMoves() { g_start = nullptr; }
}  // namespace testing

}  // namespace corvane
