/*
 * A one-line text that shrinks to fit its width. The fitted line is cached together with the width
 * it was fitted for, and is worked out again lazily on the next paint once the width differs.
 * Changing the text or the font clears that width, which forces a refit. A theme change only
 * repaints, taking the colour from the role function at each paint.
 */
#include "shell/views/FittedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "shell/components/Theme.h"
#include "shell/digital/ClockCaption.h"

namespace corvane {

FittedText::FittedText(const QFont& font, double minScale, Role color, QWidget* parent)
    : QWidget(parent), font_(font), minScale_(minScale), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedText::setText(const QString& text) {
    if (text == text_) return;
    // Layout is asked again only when the new text is wider in the unscaled font; a narrower text
    // keeps its room and is simply refitted on the next paint.
    const bool grew = QFontMetricsF(font_).horizontalAdvance(text) > QFontMetricsF(font_).horizontalAdvance(text_);
    text_ = text;
    // -1 never equals a real width, so the next shownLine call refits.
    fittedWidth_ = -1;
    if (grew) updateGeometry();
    update();
}

void FittedText::setTextFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    fittedWidth_ = -1;
    updateGeometry();
    update();
}

const CaptionLine& FittedText::shownLine() const {
    // Fitted again only when the text, the font or the width changed, not
    // on every paint.
    if (width() != fittedWidth_) {
        shown_ = captionfit::fitLine(text_, font_, width(), minScale_);
        fittedWidth_ = width();
    }
    return shown_;
}

double FittedText::shownPointSize() const { return shownLine().pointSize(); }

// The natural size in the unscaled font; fitting to a smaller width happens only at paint.
QSize FittedText::sizeHint() const {
    const QFontMetricsF m(font_);
    return QSize(int(std::ceil(m.horizontalAdvance(text_))), int(std::ceil(m.height())));
}

// A minimum width of zero lets layouts squeeze the line; shownLine then fits the text to whatever
// width is left.
QSize FittedText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

bool FittedText::event(QEvent* e) {
    if (e->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(e);
}

void FittedText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    const CaptionLine& line = shownLine();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color_(themeOf(this)));
    line.draw(p, QRectF(rect()), int(alignment_));
}

}  // namespace corvane
