/*
 * Defines the themed text labels of the settings pages. ThemedLabel takes its text colour from the
 * window's theme whenever a theme change, reparenting, polish or show reaches it. With word wrap
 * on plain, non-selectable text, it lays out and paints the text itself with QTextLayout, so size
 * hints, height for width and painting share one layout. The subclasses only fix font, tone,
 * margins and size policy; WarningText also hides itself while it has no text.
 */
#include "shell/components/TextLines.h"

#include "shell/components/Theme.h"

#include <QPainter>
#include <cmath>

namespace corvane {

namespace {
const QColor kWarningColor(247, 167, 0);
// The shortest line a wrapping label asks for, in average characters: a
// word longer than that is broken rather than widen the label.
constexpr int kShortestLine = 10;
}

ThemedLabel::ThemedLabel(const QString& text, double fontSize, QFont::Weight weight, Tone tone,
                         QWidget* parent)
    : QLabel(parent), tone_(tone) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(uiFont(fontSize, weight));
    applyTheme();
}

void ThemedLabel::setText(const QString& text) {
    // An unchanged text returns early, so it causes no repaint.
    if (text == this->text()) return;
    QLabel::setText(text);
    update();
}

bool ThemedLabel::event(QEvent* event) {
    // Show as well: a label shown (and so polished) while its page was not yet
    // inside the themed window would otherwise keep the default palette.
    if (event->type() == ThemeChangeEvent::eventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish || event->type() == QEvent::Show)
        applyTheme();
    return QLabel::event(event);
}

void ThemedLabel::applyTheme() {
    const ThemeColors& theme = themeOf(this);
    QColor color;
    switch (tone_) {
        case Tone::foreground: color = theme.foreground.toQColor(); break;
        case Tone::secondary: color = theme.secondaryForeground.toQColor(); break;
        case Tone::warning: color = kWarningColor; break;
        case Tone::accent: color = theme.accent.toQColor(); break;
    }
    QPalette pal = palette();
    // applyTheme runs on every polish and show; skipping an unchanged colour avoids a needless
    // palette change and repaint.
    if (pal.color(QPalette::WindowText) == color) return;
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

bool ThemedLabel::breaksWords() const {
    // Selectable or rich text keeps QLabel's own drawing.
    return wordWrap() && textFormat() == Qt::PlainText &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

double ThemedLabel::layOut(QTextLayout& layout, double width) const {
    QString shown = text();
    // QTextLayout breaks a line only at QChar::LineSeparator, not at a plain newline.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    // Breaks at word boundaries, and anywhere inside a word only when the word alone does not fit
    // the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double leading = std::max(0.0, QFontMetricsF(font()).leading());
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1, so contents narrower than the margins still give a usable line width.
        line.setLineWidth(std::max(1.0, width));
        if (line.lineNumber() > 0) y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int ThemedLabel::heightForWidth(int width) const {
    if (!breaksWords()) return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    QTextLayout layout;
    // Rounding up keeps a fractional last line from being cut off; margins come off the width
    // before layout and go back onto the height.
    return int(std::ceil(layOut(layout, width - m.left() - m.right()))) + m.top() + m.bottom();
}

QSize ThemedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    if (!breaksWords()) return hint;
    // Keeps QLabel's preferred width and asks for the height that width needs with words broken.
    return {hint.width(), heightForWidth(hint.width())};
}

QSize ThemedLabel::minimumSizeHint() const {
    QSize least = QLabel::minimumSizeHint();
    if (!breaksWords()) return least;
    const QMargins m = contentsMargins();
    // Only lowers QLabel's minimum: with an average character of 7 px the label never needs more
    // than 70 px plus margins.
    least.setWidth(std::min(least.width(), fontMetrics().averageCharWidth() * kShortestLine + m.left() + m.right()));
    return least;
}

void ThemedLabel::paintEvent(QPaintEvent* event) {
    if (!breaksWords()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect r = contentsRect();
    QTextLayout layout;
    const double h = layOut(layout, r.width());
    double top = r.top();
    // Vertical alignment by hand; text taller than the rectangle starts at its top.
    if (alignment() & Qt::AlignVCenter) top += std::max(0.0, (r.height() - h) / 2);
    else if (alignment() & Qt::AlignBottom) top += std::max(0.0, r.height() - h);
    QPainter p(this);
    drawFrame(&p);
    // applyTheme set WindowText for all colour groups, so this picks the theme colour in either
    // state.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    layout.draw(&p, QPointF(r.left(), top));
}

SectionTitle::SectionTitle(const QString& text, QWidget* parent)
    : ThemedLabel(text, 15, QFont::DemiBold, Tone::foreground, parent) {
    setContentsMargins(0, 0, 0, 8);
}

Caption::Caption(const QString& text, QWidget* parent)
    : ThemedLabel(text, 12, QFont::Normal, Tone::secondary, parent) {
    setWordWrap(true);
    // The height never shrinks below the hint, which grows with the number of wrapped lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

FieldLabel::FieldLabel(const QString& text, QWidget* parent)
    : ThemedLabel(text, 13, QFont::Normal, Tone::foreground, parent) {
    setContentsMargins(0, 0, 10, 0);
}

WarningText::WarningText(const std::optional<QString>& text, QWidget* parent)
    : ThemedLabel({}, 12, QFont::Normal, Tone::warning, parent) {
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setContentsMargins(0, 4, 0, 0);
    setWarning(text);
}

void WarningText::setWarning(const std::optional<QString>& text) {
    const QString shown = text.value_or(QString());
    setText(shown);
    // An empty text hides the label; together with the zero size hints below it then takes no
    // space.
    if (shown.isEmpty()) {
        hide();
    } else if (parentWidget()) {
        // Only a child is shown here: a label without parent would become a window.
        show();
    }
    // Makes the layout ask again for the hints, which change between zero and real sizes with the
    // warning.
    updateGeometry();
}

QSize WarningText::sizeHint() const { return hasWarning() ? ThemedLabel::sizeHint() : QSize(0, 0); }

QSize WarningText::minimumSizeHint() const {
    return hasWarning() ? ThemedLabel::minimumSizeHint() : QSize(0, 0);
}

}  // namespace corvane
