/*
 * A button that draws its text in the theme's accent colour, underlined while the mouse is over it
 * or it has the focus, and hands its URL to the desktop's handler when clicked. The tool tip shows
 * the target, and focus is outlined around the text's bounding box.
 */
#include "shell/components/TextLink.h"

#include <QDesktopServices>
#include <QPainter>

#include "shell/components/Theme.h"

namespace corvane {

TextLink::TextLink(const QString& text, QUrl target, double fontSize, QWidget* parent)
    : QAbstractButton(parent), target_(std::move(target)) {
    setText(text);
    setAccessibleName(text);
    setToolTip(target_.toString());
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(fontSize));
    setFocusPolicy(Qt::StrongFocus);
    // Opens the URL with the desktop's default handler for its scheme.
    connect(this, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(target_); });
}

QSize TextLink::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()}; }

QRectF TextLink::textRect() const {
    return QRectF(fontMetrics().boundingRect(rect(), Qt::AlignLeft | Qt::AlignVCenter, text()));
}

FocusOutline TextLink::focusOutline() const { return {textRect(), 0, false, true}; }

void TextLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.setPen(themeOf(this).accent.toQColor());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Both only repaint: paintEvent reads underMouse() to decide the underline.
void TextLink::enterEvent(QEnterEvent*) { update(); }
void TextLink::leaveEvent(QEvent*) { update(); }

}  // namespace corvane
