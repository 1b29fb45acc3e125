/*
 * Fits a clock's title and zone line into one width and draws them. captionfit::scaleToFit
 * measures a line's unshrunk advance and derives a shrink factor. fitLine falls back to the
 * minimum scale with an elided text. fit pairs both lines with their unshrunk heights.
 * ClockCaption keeps its texts, the fonts derived from its scale and a cached layout: setTexts and
 * applyScale set fittedWidth_ to -1, so shown() fits again at the next query, and the static paint
 * only draws an already fitted layout.
 */
#include "shell/digital/ClockCaption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "shell/components/Theme.h"

namespace corvane {

namespace {
constexpr double kLineGap = 1.0;
}  // namespace

// Measured in the unshrunk font and multiplied, since a scaled painter shrinks the width in exact
// proportion.
double CaptionLine::width() const { return QFontMetricsF(font).horizontalAdvance(text) * scale; }

void CaptionLine::draw(QPainter& p, const QRectF& rect, int flags) const {
    p.setFont(font);
    // An unshrunk line takes the plain path, without saving and restoring the painter.
    if (scale == 1.0) {
        p.drawText(rect, flags, text);
        return;
    }
    // Scaled about the rect's centre, the rect maps onto itself: every
    // alignment keeps its meaning.
    p.save();
    p.translate(rect.center());
    p.scale(scale, scale);
    // Dividing by the scale makes the rect cover the same device area once the painter is scaled:
    // a 100×20 rect at 0.8 becomes 125×25 around the origin, which draws as 100×20 again.
    const QSizeF size = rect.size() / scale;
    p.drawText(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), flags, text);
    p.restore();
}

namespace captionfit {

std::optional<double> scaleToFit(const QString& text, const QFont& font, double width, double minScale) {
    if (text.isEmpty()) return 1.0;
    // A zero, negative or NaN width gives nothing, because the negated comparison is true for NaN
    // as well; fitLine then elides against max(0, width).
    if (!(width > 0)) return std::nullopt;
    // Drawn scaled, the text's width is exactly in proportion to the scale.
    const double measured = QFontMetricsF(font).horizontalAdvance(text);
    if (measured <= width) return 1.0;
    // Example: a text 200 wide in 150 gives 0.75; in 90 it would need 0.45, below a minScale of
    // 0.5, so it gives nothing.
    const double scale = width / measured;
    if (scale >= minScale) return scale;
    return std::nullopt;
}

CaptionLine fitLine(const QString& text, const QFont& font, double width, double minScale) {
    CaptionLine line;
    line.font = font;
    const std::optional<double> own = scaleToFit(text, font, width, minScale);
    if (!own) {
        line.scale = minScale;
        // Elided against the unshrunk width that draws as `width` at minScale: a width of 90 at
        // 0.5 elides to 180, which is drawn 90 wide. `whole` turns false when eliding changed the
        // text.
        line.text = QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width) / minScale);
        line.whole = line.text == text;
        return line;
    }
    line.scale = *own;
    line.text = text;
    return line;
}

CaptionLayout fit(const QString& title, const QString& subtitle, const QFont& titleFont,
                  const QFont& subtitleFont, double width) {
    // Both lines use the default kMinScale. The heights come from the unshrunk fonts, so the
    // block's height stays the same as the lines shrink.
    return {fitLine(title, titleFont, width), fitLine(subtitle, subtitleFont, width),
            QFontMetricsF(titleFont).height(), QFontMetricsF(subtitleFont).height()};
}

}  // namespace captionfit

ClockCaption::ClockCaption(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the widget underneath; the fixed vertical policy holds the height at
    // the sizeHint's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Applied directly: setScale skips the scale the caption already has,
    // and the fonts of the starting scale are not made yet.
    applyScale(scale_);
}

void ClockCaption::setTexts(const QString& title, const QString& subtitle) {
    if (title == title_ && subtitle == subtitle_) return;
    title_ = title;
    subtitle_ = subtitle;
    // No widget width is -1, so the next shown() fits again.
    fittedWidth_ = -1;
    updateGeometry();
    update();
}

void ClockCaption::setScale(double scale) {
    // An exactly equal scale keeps its fonts and cached layout.
    if (scale == scale_) return;
    applyScale(scale);
}

void ClockCaption::applyScale(double scale) {
    scale_ = scale;
    titleFont_ = uiFont(titleSize(scale), QFont::DemiBold);
    subtitleFont_ = uiFont(subtitleSize(scale));
    fittedWidth_ = -1;
    updateGeometry();
    update();
}

// Const, yet it fills the mutable cache; both texts go through captionfit::fit at the current
// width.
void ClockCaption::refit() const {
    fittedWidth_ = width();
    shown_ = captionfit::fit(title_, subtitle_, titleFont_, subtitleFont_, fittedWidth_);
}

const CaptionLayout& ClockCaption::shown() const {
    // Only the width is compared here; text and font changes have already reset fittedWidth_.
    if (width() != fittedWidth_) refit();
    return shown_;
}

QSize ClockCaption::sizeHint() const {
    const QFontMetricsF t(titleFont_), s(subtitleFont_);
    // The wider of the two unshrunk lines. Because minimumSizeHint allows a width of 0, a layout
    // may squeeze the caption, and the lines then shrink or elide.
    const double w = std::max(t.horizontalAdvance(title_), s.horizontalAdvance(subtitle_));
    return QSize(int(std::ceil(w)), int(std::ceil(height(titleFont_, subtitleFont_))));
}

QSize ClockCaption::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

bool ClockCaption::event(QEvent* event) {
    // A theme change only changes colours, so it repaints without fitting again.
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

double ClockCaption::height(const QFont& titleFont, const QFont& subtitleFont) {
    return QFontMetricsF(titleFont).height() + kLineGap + QFontMetricsF(subtitleFont).height();
}

void ClockCaption::paint(QPainter& p, const QRectF& rect, const CaptionLayout& caption, const ThemeColors& theme) {
    const double th = caption.titleHeight;
    const double sh = caption.subtitleHeight;
    // Centres the two lines and the gap: a rect 50 high with th 20 and sh 16 gives top = (50 − 37)
    // / 2 = 6.5.
    const double top = rect.top() + (rect.height() - (th + kLineGap + sh)) / 2;
    p.setPen(theme.foreground.toQColor());
    caption.title.draw(p, QRectF(rect.left(), top, rect.width(), th), Qt::AlignCenter);
    p.setPen(theme.secondaryForeground.toQColor());
    caption.subtitle.draw(p, QRectF(rect.left(), top + th + kLineGap, rect.width(), sh), Qt::AlignCenter);
}

void ClockCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(rect()), shown(), themeOf(this));
}

}  // namespace corvane
