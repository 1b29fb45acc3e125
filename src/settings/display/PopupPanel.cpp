#include "settings/display/PopupPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "settings/kit/WheelGuard.h"
#include "shell/components/OwnWindows.h"
#include "shell/components/Theme.h"

namespace corvane {

namespace {
constexpr int kGap = 4;  // between the anchor and the panel
}

PopupPanel::PopupPanel(QWidget* anchor) : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), anchor_(anchor) {
    // Windows take the palette and font of their parent only when asked to;
    // the plain controls inside must look like the settings window.
    setAttribute(Qt::WA_WindowPropagation);
    // Like the settings window it opens from: a wheel turn that ends over a
    // control does not change it unless the user went to it.
    keepWheelForScrolling(this);
}

QPoint PopupPanel::placement(const QRect& anchor, const QSize& size, const QRect& screen, bool above) {
    int x = anchor.x() + (anchor.width() - size.width()) / 2;
    const int yBelow = anchor.bottom() + 1 + kGap;
    const int yAbove = anchor.top() - kGap - size.height();
    const bool fitsBelow = yBelow + size.height() <= screen.bottom() + 1;
    const bool fitsAbove = yAbove >= screen.top();
    int y = above ? (fitsAbove || !fitsBelow ? yAbove : yBelow) : (fitsBelow || !fitsAbove ? yBelow : yAbove);
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

QPoint PopupPanel::anchoredPosition() {
    const QRect anchor(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    QScreen* screen = anchor_->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), size() * 4);
    const QPoint at = placement(anchor, size(), area, above_);
    above_ = at.y() + height() <= anchor.top();
    return at;
}

void PopupPanel::place() {
    move(anchoredPosition());
}

void PopupPanel::openBelowAnchor() {
    if (windowType() != Qt::Popup) {
        // Closed while held: a pop-up again from here on.
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        setKind(Qt::Popup, pos());
    }
    adjustSize();
    above_ = false;
    place();
    show();
    raise();
    activateWindow();
}

void PopupPanel::followContentSize() {
    followsContent_ = true;
    // A window's layout otherwise only ever grows the window.
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void PopupPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (followsContent_ && isVisible() && !switching_) place();
}

void PopupPanel::setKind(Qt::WindowFlags kind, const QPoint& at) {
    const bool shown = isVisible();
    switching_ = true;
    hide();
    // Each kind gets a native window of its own. Held, the window manager
    // looks after the window; Qt would map the same window again as a
    // pop-up, which the manager never looks at, while the manager is still
    // letting go of it, and the manager may unmap it after that: a pop-up
    // that Qt counts open and nobody sees, which takes the next click to
    // close. The widget's QWindow stays (it may be handling the very event
    // that got here); only the window system's window goes.
    if (QWindow* window = windowHandle()) {
        // Qt's Wayland platform closes every window that stands on one whose
        // native window goes (queued, so it lands once that window is back):
        // the colour dialog, opened from the panel once before, would close
        // as soon as it opens again. They stand on the new one instead.
        QList<QWindow*> standing;
        for (QWindow* other : QGuiApplication::topLevelWindows()) {
            if (other != window && other->transientParent() == window) {
                other->setTransientParent(nullptr);
                standing << other;
            }
        }
        window->destroy();
        for (QWindow* other : standing) other->setTransientParent(window);
    }
    setWindowFlags(kind | Qt::FramelessWindowHint);
    move(at);
    if (shown) show();
    switching_ = false;
}

void PopupPanel::hold() {
    if (isHeld() || !isVisible()) return;
    focusBeforeHold_ = focusWidget();
    // The dialog takes the keyboard; the panel only stays in sight.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setKind(Qt::Tool, pos());
}

void PopupPanel::release() {
    if (!isHeld()) return;
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Under its button again, worked out afresh: where the held window
    // stands is not known everywhere (native Wayland reports 0,0 for it).
    setKind(Qt::Popup, anchoredPosition());
    raise();
    activateWindow();
    if (focusBeforeHold_) focusBeforeHold_->setFocus(Qt::PopupFocusReason);
}

void PopupPanel::paintEvent(QPaintEvent*) {
    const ThemeColors& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.border.toQColor(), 1));
    p.setBrush(theme.surface.toQColor());
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PopupPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!switching_) Q_EMIT opened();
}

void PopupPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (switching_) return;
    // A dialog it opened edits what the panel shows; it goes with it.
    closeOwnWindows(this);
    Q_EMIT closed();
}

void PopupPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Held, the panel is no pop-up and Esc would go nowhere: it is meant
        // for the dialog in front (the panel may have had the focus last).
        if (passKeyToOwnWindow(this, event)) return;
        if (swallowHeldEscape(event)) return;
    }
    QWidget::keyPressEvent(event);
}

bool PopupPanel::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

}  // namespace corvane
