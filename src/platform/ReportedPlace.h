#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <optional>

namespace corvane {

// Where the window system last said a window stands. A program's own move
// is only a request: Qt takes it as done at once (QWidget::pos() and
// QWindow::position() answer with it), yet some window systems never carry
// it out and never say so (a wlroots compositor's XWayland sends nothing at
// all). Only what the window system itself reported is a place the window
// really had, and only that is ever stored.
class ReportedPlace : public QObject {
    Q_OBJECT
public:
    explicit ReportedPlace(QWindow* window = nullptr);

    // Watches `window` from now on (a widget's windowHandle(), once it has
    // one: only the window hears what the window system reports), from the
    // place it has now: call it before the program moves the window.
    void watch(QWindow* window);

    // The top-left corner of the window's contents as last reported
    // (QWidget::geometry().topLeft() then); nothing before a window is
    // watched, and always nothing where the window system reports no places
    // (native Wayland).
    std::optional<QPoint> position() const;

Q_SIGNALS:
    void reported(QPoint at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    std::optional<QPoint> position_;
};

namespace testing {
// While it lives, the window system reports none of the program's own
// moves, as a wlroots compositor's XWayland does.
class ScopedUnreportedMoves {
public:
    ScopedUnreportedMoves();
    ~ScopedUnreportedMoves();
    ScopedUnreportedMoves(const ScopedUnreportedMoves&) = delete;
    ScopedUnreportedMoves& operator=(const ScopedUnreportedMoves&) = delete;
};
}  // namespace testing

}  // namespace corvane
