#pragma once

// The look of both programs' menus, beside the palette they draw with. Only
// programs with widgets include it; it lives in this header alone so that the
// model itself needs no widgets.

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace corvane {

// Qt's own style draws a menu separator a shade darker than the menu, which
// a dark palette makes vanish; here it is a line in the palette's border
// colour (QPalette::Mid), seen on light and dark alike. Everything else is
// the application's style.
class MenuStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override {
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
        painter->drawLine(r.left() + margin, r.center().y(), r.right() - margin, r.center().y());
        painter->restore();
    }
};

}  // namespace corvane
