#include "settings/kit/RevealInPage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace corvane {

namespace {

QScrollArea* pageOf(QWidget* widget) {
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    return nullptr;
}

}  // namespace

void revealInPage(QWidget* widget) {
    if (!widget || !pageOf(widget)) return;
    // The line only now asked for its room: its place and the page's height
    // are known once the layouts it set off have run.
    QTimer::singleShot(0, widget, [widget] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollArea* area = pageOf(widget);
        if (!area || !widget->isVisible()) return;
        // A little of what follows shows too, so the line reads as the end
        // of what the user is looking at, not as cut off.
        area->ensureWidgetVisible(widget, 0, 8);
    });
}

}  // namespace corvane
