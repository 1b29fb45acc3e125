#pragma once

#include <QProxyStyle>

namespace corvane {

// The style of the program's menus. Qt's own style draws a menu separator a
// shade darker than the menu, which a dark palette makes vanish; here it is
// a line in the palette's border colour (QPalette::Mid), seen on light and
// dark alike. Everything else is the application's style.
class MenuStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace corvane
