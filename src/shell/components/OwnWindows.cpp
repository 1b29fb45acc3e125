#include "shell/components/OwnWindows.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace corvane {

namespace {

// How many windows lie between `w` and `window`; 0 when `window` does not
// own `w`.
int ownedDepth(const QWidget* window, const QWidget* w) {
    int depth = 0;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->isWindow()) ++depth;
        if (p == window) return depth;
    }
    return 0;
}

struct Owned {
    QWidget* window;
    int depth;
};

std::vector<Owned> ownWindowsOnScreen(const QWidget* window) {
    std::vector<Owned> out;
    if (!window) return out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A tool tip lies over its window without taking keys or closing.
        if (w == window || !w->isVisible() || w->isMinimized() || w->windowType() == Qt::ToolTip) continue;
        if (const int depth = ownedDepth(window, w)) out.push_back({w, depth});
    }
    return out;
}

}  // namespace

QWidget* ownWindowInFront(const QWidget* window) {
    const std::vector<Owned> owned = ownWindowsOnScreen(window);
    QWidget* front = nullptr;
    int frontDepth = 0;
    for (const Owned& o : owned) {
        // Two at the same depth (two dialogs side by side): the active one.
        const bool deeper = o.depth > frontDepth;
        const bool active = o.depth == frontDepth && o.window == QApplication::activeWindow();
        if (deeper || active) {
            front = o.window;
            frontDepth = o.depth;
        }
    }
    return front;
}

bool passKeyToOwnWindow(const QWidget* window, QKeyEvent* event) {
    QWidget* front = ownWindowInFront(window);
    if (!front) return false;
    QWidget* receiver = front->focusWidget() ? front->focusWidget() : front;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                   quint16(event->count()));
    copy.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(receiver, &copy);
    event->accept();
    return true;
}

namespace {

// When Esc went down and up last, as the window system tells the time (in
// milliseconds). A key the keyboard repeats comes as a release and a press
// at the same moment, after the key was down for a while; Qt marks both as
// repeated only when it already has the press in hand as it reads the
// release, which on a busy X11 connection it need not. No keyboard repeats
// more than about a hundred times a second; a key let go sooner after its
// press was tapped, and a press at the moment of that release is a new one.
//
// A hold ends with the next click or other key, whatever became of its
// release: one sent to a window that is gone by then never arrives, and the
// window system goes on repeating the key into whatever window has the
// focus, which would close each dialog or menu the user opens at once.
class EscapeTimes : public QObject {
public:
    using QObject::QObject;
    quint64 lastPress = 0;
    quint64 lastRelease = 0;
    bool releasedAfterHeld = false;  // the last release came a while after its press
    bool holdOver = false;           // a click or another key came since the last fresh press

    bool repeats(const QKeyEvent* e) const {
        return e->isAutoRepeat() || (releasedAfterHeld && e->timestamp() == lastRelease);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            holdOver = true;
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            return false;
        }
        // Once per key, at the window it reached, before any widget.
        if (!watched->isWindowType()) return false;
        const auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() != Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress && !e->isAutoRepeat()) holdOver = true;
            return false;
        }
        if (event->type() == QEvent::KeyRelease) {
            releasedAfterHeld = e->timestamp() >= lastPress + 10;
            lastRelease = e->timestamp();
            return false;
        }
        const bool repeat = repeats(e);
        lastPress = e->timestamp();
        if (!repeat) {
            holdOver = false;
            return false;
        }
        // What is left of a hold that ended: for no window at all.
        return holdOver;
    }
};

EscapeTimes* escapeTimes() {
    static QPointer<EscapeTimes> watch;
    if (!watch && QCoreApplication::instance()) {
        watch = new EscapeTimes(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
    return watch;
}

}  // namespace

void watchHeldEscape() { escapeTimes(); }

bool swallowHeldEscape(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    const EscapeTimes* times = escapeTimes();
    const bool repeated = times ? times->repeats(event) : event->isAutoRepeat();
    if (!repeated) return false;
    event->accept();
    return true;
}

void closeOwnWindows(const QWidget* window) {
    std::vector<Owned> owned = ownWindowsOnScreen(window);
    // A panel closed before its dialog hears nothing from the dialog's end.
    std::stable_sort(owned.begin(), owned.end(),
                     [](const Owned& a, const Owned& b) { return a.depth < b.depth; });
    std::vector<QPointer<QWidget>> order;
    for (const Owned& o : owned) order.emplace_back(o.window);
    for (const QPointer<QWidget>& w : order) {
        // Closing one may already have closed (or destroyed) another.
        if (!w || !w->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w.data()))
            dialog->reject();
        else
            w->close();
    }
}

}  // namespace corvane
