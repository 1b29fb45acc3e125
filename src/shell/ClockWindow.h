#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ReportedPlace.h"
#include "platform/WindowDrag.h"

namespace corvane {

class WindowButtons;

// The clock window: frameless, so the clocks and the map can run up to the
// top edge. It brings its own close / minimise / full-screen buttons in the
// top-left strip the content keeps free, moves when its background is
// dragged and resizes at its edges. It decides nothing itself: every request
// goes out as a signal for the application delegate.
class ClockWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 760;
    static constexpr int kDefaultHeight = 460;
    static constexpr int kMinWidth = 360;
    static constexpr int kMinHeight = 300;

    explicit ClockWindow(QWidget* parent = nullptr);
    ~ClockWindow() override;

    // The view that fills the window (the root view).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // A layer of the content that lies over everything the window shows,
    // its own buttons included (the alert overlay): it moves into the
    // window, which keeps it above them and as large as itself. It shows
    // and hides as its owner says; it goes with the content.
    void setCover(QWidget* cover);

    void setBackgroundColor(const QColor& color);
    void setDark(bool dark);
    void setFloating(bool floating);
    bool isFloating() const { return floating_; }

    // Full screen with our own bookkeeping: window managers on X11 never say
    // that they refused, so a request not confirmed in time counts as failed.
    void toggleFullScreen();
    bool isFullScreenPending() const { return fullScreenTimeout_.isActive(); }
    void setFullScreenTimeout(int ms) { fullScreenTimeout_.setInterval(ms); }

    // Where the window system last reported the window; nothing before its
    // first report and where it reports none.
    std::optional<QPoint> reportedPosition() const { return place_.position(); }

    // The rectangle of the window buttons, in window coordinates.
    QRect windowButtonsGeometry() const;

Q_SIGNALS:
    // The close button, Alt+F4 or the window manager asked to close.
    void closeRequested();
    void minimizeRequested();
    void fullScreenToggleRequested();

    void fullScreenWillEnter();
    void fullScreenEntered();
    void fullScreenFailed();
    void fullScreenExited();

    // The window system reported where the window stands (moved by it, or
    // its answer to a move of the program's).
    void moved();
    void resized();
    // No resize for a short while: the end of an interactive resize.
    void resizeSettled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutChildren();

    QPointer<QWidget> content_;
    QPointer<QWidget> cover_;
    WindowButtons* buttons_;
    QList<QWidget*> grips_;
    QColor background_{0x1F, 0x3A, 0x5F};
    bool floating_ = false;
    bool wasFullScreen_ = false;
    QTimer fullScreenTimeout_;
    QTimer resizeSettle_;
    ReportedPlace place_;
    WindowDrag drag_;
};

}  // namespace corvane
