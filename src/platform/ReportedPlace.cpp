#include "platform/ReportedPlace.h"

#include <QMoveEvent>

#include "platform/DisplayServer.h"

namespace corvane {

namespace {
bool g_unreported = false;
}  // namespace

ReportedPlace::ReportedPlace(QWindow* window) { watch(window); }

void ReportedPlace::watch(QWindow* window) {
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (!window) return;
    window->installEventFilter(this);
    // Where the window was made: the window system says so only when it
    // puts the window elsewhere (Qt passes on a report that changes
    // nothing only when it refuses a move).
    position_ = window->position();
}

std::optional<QPoint> ReportedPlace::position() const {
    if (!windowPositionsKnown()) return std::nullopt;
    return position_;
}

bool ReportedPlace::eventFilter(QObject* watched, QEvent* event) {
    // Only the window system's moves reach the window as spontaneous ones;
    // the program's own reach the widget alone.
    if (watched == window_ && event->type() == QEvent::Move && event->spontaneous() && !g_unreported &&
        windowPositionsKnown()) {
        position_ = static_cast<QMoveEvent*>(event)->pos();
        Q_EMIT reported(*position_);
    }
    return QObject::eventFilter(watched, event);
}

namespace testing {
ScopedUnreportedMoves::ScopedUnreportedMoves() { g_unreported = true; }
ScopedUnreportedMoves::~ScopedUnreportedMoves() { g_unreported = false; }
}  // namespace testing

}  // namespace corvane
