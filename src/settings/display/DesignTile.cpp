/*
 * Draws a button-like tile with a live dial preview centred near its top and a one-line title
 * under it, on a rounded plate. The constructor either fixes the size from the metrics or lets the
 * tile stretch across the space offered. The size hint, the preview's position and the painting
 * all work from the same metrics, so the dial, the gap and the title line stack the same way in
 * each of them. A theme change only triggers a repaint.
 */
#include "settings/display/DesignTile.h"

#include <QFontMetricsF>
#include <QPainter>

#include "shell/components/Theme.h"
#include "shell/digital/ClockCaption.h"

namespace corvane {

DesignTile::DesignTile(AppModel& model, const QString& title, Metrics metrics, QWidget* parent)
    : QAbstractButton(parent), metrics_(metrics), preview_(new DialPreview(model, metrics.preview, this)) {
    setText(title);
    setFont(uiFont(metrics_.titleSize));
    setAccessibleName(tr("Zifferblatt %1").arg(title));
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A fixed width pins both sides to the hint; otherwise only the height is fixed and the width
    // follows the layout.
    if (metrics_.fixedWidth > 0)
        setFixedSize(sizeHint());
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DesignTile::setSelected(bool selected) {
    // An unchanged state returns early, so no repaint or accessibility update happens.
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selected ? tr("ausgewählt") : QString());
    update();
}

QSize DesignTile::sizeHint() const {
    // With the gallery's metrics {70, 11, 6, 4, 0} this is 12 + 70 + 4 + the title font's line
    // height, and the width is 70 + 12 = 82.
    const double h = 2 * metrics_.padding + metrics_.preview + metrics_.spacing + QFontMetricsF(font()).height();
    const double w = metrics_.fixedWidth > 0 ? metrics_.fixedWidth : metrics_.preview + 2 * metrics_.padding;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize DesignTile::minimumSizeHint() const {
    // A stretching tile may shrink to 10 wide, and its title is then shrunk or cut by titleLine.
    return metrics_.fixedWidth > 0 ? sizeHint() : QSize(10, sizeHint().height());
}

CaptionLine DesignTile::titleLine() const {
    // One line, shrunk to 80 % before it is cut.
    return captionfit::fitLine(text(), font(), std::max(0.0, width() - 2 * metrics_.padding), kMinTitleScale);
}

QString DesignTile::shownTitle() const { return titleLine().text; }

void DesignTile::resizeEvent(QResizeEvent*) {
    // Centres the preview horizontally: a tile 100 wide with a 70 preview puts it at x = 15, and
    // at y = padding.
    preview_->move(int(std::round((width() - metrics_.preview) / 2)), int(metrics_.padding));
}

bool DesignTile::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QAbstractButton::event(event);
}

void DesignTile::paintEvent(QPaintEvent*) {
    const ThemeColors& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate is inset by 1 so the 2-wide selection pen is not clipped at the widget's edge.
    const QRectF plate = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
        p.setBrush(theme.control.toQColor());
        p.setPen(QPen(theme.accent.toQColor(), 2));
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme.border.toQColor(0.4), 1));
    }
    p.drawRoundedRect(plate, 8, 8);

    // The title line starts below the padding, the dial and the gap, matching the height summed in
    // sizeHint.
    const double top = metrics_.padding + metrics_.preview + metrics_.spacing;
    const double avail = std::max(0.0, width() - 2 * metrics_.padding);
    const CaptionLine title = titleLine();
    p.setPen(theme.foreground.toQColor());
    title.draw(p, QRectF(metrics_.padding, top, avail, QFontMetricsF(title.font).height()),
               Qt::AlignHCenter | Qt::AlignVCenter);
}

}  // namespace corvane
