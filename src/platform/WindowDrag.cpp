#include "platform/WindowDrag.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

#include "platform/DisplayServer.h"

namespace corvane {

namespace {

std::function<bool(QWindow*, Qt::Edges)> g_start;
std::function<qint64()> g_now;

qint64 nowMs() {
    if (g_now) return g_now();
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
}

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

bool WindowDrag::press(const QMouseEvent& event, QPoint windowPos) {
    if (event.button() != Qt::LeftButton) return false;
    state_ = State::pressed;
    pressGlobal_ = event.globalPosition().toPoint();
    pressWindow_ = windowPos;
    startFrame_.reset();
    return true;
}

std::optional<QPoint> WindowDrag::follow(const QMouseEvent& event, QWindow* window) {
    if (state_ == State::idle) return std::nullopt;
    // The release went elsewhere (a menu or another program took the
    // pointer meanwhile): the press is over.
    if (!(event.buttons() & Qt::LeftButton)) {
        state_ = State::idle;
        return std::nullopt;
    }
    if (state_ == State::handedOver) return std::nullopt;
    const QPoint delta = event.globalPosition().toPoint() - pressGlobal_;
    if (state_ == State::pressed) {
        // Only a real drag moves the window, so a click that wobbles a
        // little still counts as a click.
        if (delta.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return std::nullopt;
        state_ = State::dragging;
    }
    if (!window || (window->windowStates() & Qt::WindowFullScreen)) return std::nullopt;
    const auto handOver = [&] {
        if (!handPressToWindowSystem(window, {}, event.globalPosition())) return false;
        state_ = State::handedOver;
        return true;
    };
    if (!windowPositionsKnown()) {
        if (handOver()) return std::nullopt;
    } else {
        // What the window system reports, not what the widget asked for: a
        // window manager that ignores our moves keeps answering with the
        // place the window had, while one that honours them has it
        // elsewhere (only back there when the pointer is).
        const QPoint reported = window->framePosition();
        if (!startFrame_) {
            startFrame_ = reported;
            firstMoveAt_ = nowMs();
        } else if (reported == *startFrame_ && pressWindow_ + delta != *startFrame_ &&
                   nowMs() - firstMoveAt_ >= kMoveVerdictMs && handOver()) {
            return std::nullopt;
        }
    }
    return pressWindow_ + delta;
}

bool WindowDrag::release(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return false;
    const bool click = state_ == State::pressed;
    state_ = State::idle;
    return click;
}

namespace testing {
ScopedWindowSystemMoves::ScopedWindowSystemMoves(std::function<bool(QWindow*, Qt::Edges)> start,
                                                 std::function<qint64()> now) {
    g_start = std::move(start);
    g_now = std::move(now);
}
ScopedWindowSystemMoves::~ScopedWindowSystemMoves() {
    g_start = nullptr;
    g_now = nullptr;
}
}  // namespace testing

}  // namespace corvane
