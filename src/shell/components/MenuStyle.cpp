/*
 * A proxy style that draws only plain menu separators itself; every other control, a separator
 * with text included, goes to the base style.
 */
#include "shell/components/MenuStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace corvane {

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // A section title (a separator with text) keeps the style's look.
    if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Separator ||
        !item->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    const int margin = 5;
    painter->save();
    painter->setPen(QPen(item->palette.color(QPalette::Mid), 1));
    // A 1 px line through the item's vertical centre, stopping 5 px short of each side.
    painter->drawLine(r.left() + margin, r.center().y(), r.right() - margin, r.center().y());
    painter->restore();
}

}  // namespace corvane
