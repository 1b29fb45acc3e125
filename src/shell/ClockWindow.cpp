/*
 * Builds the frameless clock window out of child widgets and turns input on them into the window's
 * signals. The three dots of WindowButtons emit close, minimise and full-screen requests. The
 * eight ResizeGrip strips hand edge presses to the window system, and presses on the bare
 * background go to `drag_`. Full-screen requests are tracked with a timer, and resizes restart a
 * settle timer. layoutChildren runs on every resize and keeps the stacking order: content lowest,
 * then the buttons, then the cover, with the grips on top.
 */
#include "shell/ClockWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/Text.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace corvane {

// The three round buttons in the top-left corner.
class WindowButtons : public QWidget {
public:
    static constexpr int kDiameter = 14;
    static constexpr int kGap = 8;
    static constexpr int kInset = 12;

    explicit WindowButtons(ClockWindow* window) : QWidget(window), window_(window) {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        // Three 14 px dots with two 8 px gaps give a strip 58 wide and 14 high.
        setFixedSize(3 * kDiameter + 2 * kGap, kDiameter);
        setToolTip(QString());
    }

    void setDark(bool dark) {
        dark_ = dark;
        update();
    }

    // Index of the dot under `p`, or -1 over a gap. For example, (25, 5) falls in circle(1), which
    // spans x 22 to 35, so the result is 1.
    int buttonAt(const QPoint& p) const {
        for (int i = 0; i < 3; ++i)
            if (circle(i).contains(p)) return i;
        return -1;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave || e->type() == QEvent::HoverMove) {
            // Hover is tracked for the whole strip, not per dot, so all three dots take their
            // colours at once, and the repaint happens only when that state flips.
            const bool inside = e->type() != QEvent::HoverLeave;
            if (inside != hovered_) {
                hovered_ = inside;
                update();
            }
        }
        if (e->type() == QEvent::ToolTip) {
            auto* he = static_cast<QHelpEvent*>(e);
            static const char* const tips[] = {"Schließen", "Im Dock ablegen", "Vollbild ein/aus"};
            const int i = buttonAt(he->pos());
            // The tip is chosen for the dot under the pointer just before the base class shows it;
            // over a gap it is empty, so no tip appears.
            setToolTip(i >= 0 ? tr(tips[i]) : QString());
        }
        return QWidget::event(e);
    }

    void mousePressEvent(QMouseEvent* e) override {
        // Remembers which dot a left press began on; any other button clears it.
        pressed_ = e->button() == Qt::LeftButton ? buttonAt(e->position().toPoint()) : -1;
        e->accept();
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        const int i = buttonAt(e->position().toPoint());
        // A click counts only when it is released over the same dot it was pressed on, so sliding
        // off a dot cancels it.
        if (e->button() == Qt::LeftButton && i >= 0 && i == pressed_) {
            if (i == 0) Q_EMIT window_->closeRequested();
            if (i == 1) Q_EMIT window_->minimizeRequested();
            if (i == 2) Q_EMIT window_->fullScreenToggleRequested();
        }
        pressed_ = -1;
        e->accept();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Quiet grey dots that show their colour and symbol only under the
        // pointer, so they don't compete with the clocks.
        static const QColor hoverColors[] = {QColor(0xE0, 0x48, 0x3E), QColor(0xE8, 0xA3, 0x2C), QColor(0x3B, 0xB5, 0x4A)};
        const QColor idle = dark_ ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 60);
        for (int i = 0; i < 3; ++i) {
            const QRectF c = circle(i);
            p.setPen(Qt::NoPen);
            p.setBrush(hovered_ ? hoverColors[i] : idle);
            // Inset by half a pixel so the antialiased edge stays inside the 14 px square.
            p.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
            if (!hovered_) continue;
            p.setPen(QPen(QColor(0, 0, 0, 150), 1.3, Qt::SolidLine, Qt::RoundCap));
            const QPointF m = c.center();
            // With a 14 px dot, r is about 3.1 px: the half-span of each symbol.
            const double r = kDiameter * 0.22;
            if (i == 0) {
                p.drawLine(m + QPointF(-r, -r), m + QPointF(r, r));
                p.drawLine(m + QPointF(-r, r), m + QPointF(r, -r));
            } else if (i == 1) {
                p.drawLine(m + QPointF(-r * 1.2, 0), m + QPointF(r * 1.2, 0));
            } else {
                p.setBrush(QColor(0, 0, 0, 150));
                p.setPen(Qt::NoPen);
                // Two triangles pointing to opposite corners make the full-screen symbol.
                QPolygonF a{m + QPointF(-r * 1.1, -r * 1.1), m + QPointF(r * 0.5, -r * 1.1), m + QPointF(-r * 1.1, r * 0.5)};
                QPolygonF b{m + QPointF(r * 1.1, r * 1.1), m + QPointF(-r * 0.5, r * 1.1), m + QPointF(r * 1.1, -r * 0.5)};
                p.drawPolygon(a);
                p.drawPolygon(b);
            }
        }
    }

private:
    // Dots stand at x = 0, 22 and 44.
    QRect circle(int i) const { return QRect(i * (kDiameter + kGap), 0, kDiameter, kDiameter); }

    ClockWindow* window_;
    bool dark_ = true;
    bool hovered_ = false;
    int pressed_ = -1;
};

namespace {

// With CORVANE_REPORT_FIRST_FRAME set, the first paint of anything in the
// window prints the time since the process started (for start-up
// measurements; /proc counts in clock ticks, so 10 ms steps).
class FirstFrameReporter : public QObject {
public:
    explicit FirstFrameReporter(QWidget* window) : QObject(window), window_(window) {}

    static qint64 msecsSinceProcessStart() {
        QFile stat(QStringLiteral("/proc/self/stat"));
        // -1 means no figure could be made: the file could not be read or held too few fields.
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray line = stat.readAll();
        // Field 22 (starttime) counts from the closing parenthesis of the name.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 20) return -1;
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        // Start time is in clock ticks since boot. At 100 ticks per second, 12345 ticks means
        // 123.45 s, which is compared with CLOCK_BOOTTIME, counting from the same point.
        const double started = fields[19].toDouble() / double(sysconf(_SC_CLK_TCK));
        return qint64((double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started) * 1000.0);
    }

protected:
    // Installed on the application, so a paint of any widget inside the window counts. It reports
    // once, then removes and deletes itself. Returning false lets the paint go on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            std::fprintf(stderr, "corvane: first frame after %lld ms\n", msecsSinceProcessStart());
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
};

// An invisible strip along one edge or corner that starts the window
// manager's own resize.
class ResizeGrip : public QWidget {
public:
    ResizeGrip(QWidget* window, Qt::Edges edges) : QWidget(window), edges_(edges) {
        const bool h = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool v = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (h && v) {
            // Top-left and bottom-right corners take the "\" cursor, the other two corners the "/"
            // one.
            const bool mainDiagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
            setCursor(mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(h ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }
    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Only the left button starts a resize; the press is passed on with the grip's edges and
        // its global position.
        if (e->button() == Qt::LeftButton) handPressToWindowSystem(window()->windowHandle(), edges_, e->globalPosition());
        e->accept();
    }

private:
    Qt::Edges edges_;
};

// Thickness in pixels of every grip strip.
constexpr int kGrip = 5;

}  // namespace

ClockWindow::ClockWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), drag_([this](QPoint at) { move(at); }) {
    setWindowTitle(QStringLiteral("Corvane"));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kDefaultWidth, kDefaultHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The reporter is parented to the window, so it is deleted with it even if nothing is ever
    // painted.
    if (qEnvironmentVariableIsSet("CORVANE_REPORT_FIRST_FRAME")) qApp->installEventFilter(new FirstFrameReporter(this));

    buttons_ = new WindowButtons(this);
    // Four edges, then four corners. layoutChildren stacks the cover under grips_.first(), the
    // left-edge strip.
    for (Qt::Edges e : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                        Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                        Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        grips_.append(new ResizeGrip(this, e));

    fullScreenTimeout_.setSingleShot(true);
    fullScreenTimeout_.setInterval(2000);
    // Fails only if full screen has not arrived 2 s after the request; changeEvent stops the timer
    // once it does.
    connect(&fullScreenTimeout_, &QTimer::timeout, this, [this] {
        if (!isFullScreen()) Q_EMIT fullScreenFailed();
    });
    // Only a place the window system reported counts as moved: under some
    // compositors' XWayland the program's own moves are never carried out.
    connect(&place_, &ReportedPlace::reported, this, &ClockWindow::moved);
    // Each resize restarts the 300 ms timer, so resizeSettled fires once, 300 ms after the last
    // resize.
    resizeSettle_.setSingleShot(true);
    resizeSettle_.setInterval(300);
    connect(&resizeSettle_, &QTimer::timeout, this, &ClockWindow::resizeSettled);
    // Places the buttons and grips for the default size before any resize event arrives.
    layoutChildren();
}

ClockWindow::~ClockWindow() = default;

void ClockWindow::setContent(QWidget* content) {
    if (content_) content_->deleteLater();
    // The cover is a layer of the content, so replacing the content discards it too.
    if (cover_) cover_->deleteLater();
    content_ = content;
    if (content_) {
        content_->setParent(this);
        // Lowered so the buttons, cover and grips stay above the content.
        content_->lower();
        content_->show();
    }
    layoutChildren();
}

void ClockWindow::setCover(QWidget* cover) {
    cover_ = cover;
    if (cover_) {
        // Reparenting hides a widget, so the visibility it had before is restored.
        const bool shown = !cover_->isHidden();
        cover_->setParent(this);
        cover_->setVisible(shown);
    }
    layoutChildren();
}

void ClockWindow::setBackgroundColor(const QColor& color) {
    if (color == background_) return;
    background_ = color;
    update();
}

void ClockWindow::setDark(bool dark) { buttons_->setDark(dark); }

void ClockWindow::setFloating(bool floating) {
    if (floating == floating_) return;
    floating_ = floating;
    // Through the QWindow: QWidget::setWindowFlags would hide and re-create
    // the native window, losing its place on some window managers.
    if (QWindow* w = windowHandle()) {
        // Before the native window exists windowHandle() is null, and the flag is set on the
        // widget for when that window is created.
        w->setFlag(Qt::WindowStaysOnTopHint, floating);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    }
}

void ClockWindow::toggleFullScreen() {
    // Leaving full screen needs no confirmation timer.
    if (isFullScreen()) {
        showNormal();
        return;
    }
    // Emitted before the request so listeners can act while the window is still in its windowed
    // state.
    Q_EMIT fullScreenWillEnter();
    // Started before the request so that a state change arriving during showFullScreen() stops it
    // and isFullScreenPending() turns false.
    fullScreenTimeout_.start();
    showFullScreen();
}

QRect ClockWindow::windowButtonsGeometry() const { return buttons_->geometry(); }

void ClockWindow::closeEvent(QCloseEvent* event) {
    // The clock must keep running to ring alarms: closing never destroys the
    // window; the delegate decides (it minimises).
    event->ignore();
    Q_EMIT closeRequested();
}

void ClockWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const bool full = isFullScreen();
    // Only crossings into or out of full screen matter; minimise and maximise changes stop here.
    if (full == wasFullScreen_) return;
    wasFullScreen_ = full;
    // In full screen, edge resizing and the window buttons are hidden.
    for (QWidget* g : grips_) g->setVisible(!full);
    buttons_->setVisible(!full);
    if (full) {
        fullScreenTimeout_.stop();
        Q_EMIT fullScreenEntered();
    } else {
        Q_EMIT fullScreenExited();
    }
}

void ClockWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window exists once the window is shown, so its reported place is watched from
    // then on, on every show.
    place_.watch(windowHandle());
}

void ClockWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
    Q_EMIT resized();
    resizeSettle_.start();
}

void ClockWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the dirty rectangle is filled, since the widget is marked as painting opaquely.
    p.fillRect(event->rect(), background_);
}

void ClockWindow::mousePressEvent(QMouseEvent* event) {
    // Presses that no child took land here: the background.
    drag_.press(*event, pos(), windowHandle());
    event->accept();
}

void ClockWindow::mouseMoveEvent(QMouseEvent* event) {
    drag_.follow(*event, windowHandle());
}

void ClockWindow::mouseReleaseEvent(QMouseEvent* event) {
    drag_.release(*event);
    event->accept();
}

void ClockWindow::layoutChildren() {
    const int w = width(), h = height();
    if (content_) content_->setGeometry(0, 0, w, h);
    buttons_->move(WindowButtons::kInset, WindowButtons::kInset);
    buttons_->raise();
    for (QWidget* g : grips_) {
        const Qt::Edges e = static_cast<ResizeGrip*>(g)->edges();
        const bool l = e & Qt::LeftEdge, r = e & Qt::RightEdge, t = e & Qt::TopEdge, b = e & Qt::BottomEdge;
        // For a 760×460 window, the right strip stands at (755, 5) and is 5×450, the top strip at
        // (5, 0) and is 750×5, and the top-left corner at (0, 0) and is 5×5.
        const int x = r ? w - kGrip : (l ? 0 : kGrip);
        const int y = b ? h - kGrip : (t ? 0 : kGrip);
        const int gw = (l || r) ? kGrip : w - 2 * kGrip;
        const int gh = (t || b) ? kGrip : h - 2 * kGrip;
        g->setGeometry(x, y, gw, gh);
        g->raise();
    }
    // Over the buttons; the edges still resize the window.
    if (cover_) {
        cover_->setGeometry(rect());
        // The buttons were raised before the grips, so the cover ends above the buttons and below
        // every grip.
        cover_->stackUnder(grips_.first());
    }
}

}  // namespace corvane
