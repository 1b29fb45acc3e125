/*
 * Shows a small live clock face that repaints only when its displayed second changes. ZoneSeconds
 * converts the model's current time into whole seconds and returns a DialTime only for a second it
 * has not yet reported. DialPreview asks it on every nowChanged signal and on a change of the
 * local zone. It then paints either a dashed placeholder circle with a photo icon or an
 * AnalogClock in the current look. An accent dot is added when a badge is wanted.
 */
#include "settings/display/DialPreview.h"

#include <QPainter>
#include <QPainterPath>

#include "appmodel/AppModel.h"
#include "dial/AnalogClock.h"
#include "shell/components/Icons.h"
#include "shell/components/Theme.h"

namespace corvane {

// Starts on the zone the model returns for an empty id.
ZoneSeconds::ZoneSeconds(AppModel& model) : model_(model), clock_(model.clockZone(QString())) {}

bool ZoneSeconds::setZoneID(const QString& timeZoneID) {
    if (timeZoneID == zoneID_) return false;
    zoneID_ = timeZoneID;
    // Reports a change only when the resolved zone differs, so a new id that maps to the same zone
    // causes no repaint.
    return followSystemZone();
}

bool ZoneSeconds::followSystemZone() {
    // An own zone comes from the model's lookup table, so asking again costs
    // no reading of the system's files.
    const QTimeZone zone = model_.clockZone(zoneID_);
    if (zone == clock_.zone()) return false;
    clock_.setZone(zone);
    // Forgets the shown second so the next advance returns the new zone's time even within the
    // same second.
    shownSecond_ = std::numeric_limits<qint64>::min();
    return true;
}

std::optional<DialTime> ZoneSeconds::advance() {
    const qint64 ms = model_.now().toMSecsSinceEpoch();
    // Rounds toward minus infinity: -1 ms gives second -1, not 0, and 1500 ms gives 1.
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second == shownSecond_) return std::nullopt;
    shownSecond_ = second;
    return clock_.at(second * 1000);
}

DialPreview::DialPreview(AppModel& model, double side, QWidget* parent)
    : QWidget(parent), side_(side), seconds_(model) {
    setFixedSize(sizeHint());
    // Clicks pass through to the tile or button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&model, &AppModel::nowChanged, this, &DialPreview::follow);
    connect(&model, &AppModel::localZoneChanged, this, [this] {
        if (seconds_.followSystemZone()) follow();
    });
    // Fetches a time at once, so the first paint already has one.
    follow();
}

QSize DialPreview::sizeHint() const {
    const int s = int(std::ceil(side_));
    return {s, s};
}

void DialPreview::setLook(const Look& look) {
    // An equal look skips the repaint.
    if (look == look_) return;
    look_ = look;
    update();
}

void DialPreview::setZoneID(const QString& timeZoneID) {
    if (seconds_.setZoneID(timeZoneID)) follow();
}

void DialPreview::follow() {
    // No smooth second hand here: nothing moves between two seconds.
    const std::optional<DialTime> t = seconds_.advance();
    if (!t) return;
    time_ = *t;
    update();
}

bool DialPreview::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

void DialPreview::paintEvent(QPaintEvent*) {
    ++paints_;
    const ThemeColors& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side_, side_);
    if (look_.placeholder) {
        // The pen lies inside the circle, as a stroke along its inner edge.
        const double w = 1.5;
        QPen pen(theme.border.toQColor(), w);
        // Dash lengths are given in pen widths, so 4 / 1.5 yields dashes and gaps 4 pixels long.
        pen.setDashPattern({4 / w, 4 / w});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen width, so the stroke stays inside the square.
        p.drawEllipse(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        const double s = look_.placeholderSymbol;
        icons::draw(p, u"photo", QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)),
                    theme.secondaryForeground.toQColor());
    } else {
        AnalogClock clock;
        clock.time = time_;
        clock.smoothSeconds = false;
        clock.style = look_.style;
        clock.image = look_.image;
        clock.theme = theme;
        clock.faceRGB = look_.faceRGB;
        // Replaces the face with the theme's background colour, overriding any face colour the
        // style would use.
        if (look_.backgroundFace) clock.faceColor = theme.background.toQColor();
        clock.showSeconds = true;
        clock.paint(p, box);
    }
    if (look_.badge) {
        // 9 across, its 1.5-wide outline centred on the edge, and
        // the outer half of the outline still inside the widget.
        const QRectF dot = badgeArea(side_).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(theme.surface.toQColor(), 1.5));
        p.setBrush(theme.accent.toQColor());
        p.drawEllipse(dot);
    }
}

}  // namespace corvane
