/*
 * Draws the program's icon with QPainter on a 256-unit design grid stretched to any rectangle, and
 * a fixed square widget that paints it over its whole area. paintAppIcon saves and restores the
 * painter, so the caller's transform, pen and brush come back unchanged.
 */
#include "shell/components/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

void paintAppIcon(QPainter& p, const QRectF& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // Maps the 256-unit grid onto the rectangle: a 64 px widget scales by 0.25, so the plate at
    // 8..248 lands at 2..62; a non-square rectangle stretches the drawing.
    p.scale(rect.width() / 256.0, rect.height() / 256.0);
    QLinearGradient plate(0, 0, 0, 256);
    plate.setColorAt(0, QColor(0x2B, 0x4F, 0x7E));
    plate.setColorAt(1, QColor(0x14, 0x26, 0x3F));
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);
    QLinearGradient face(0, 36, 0, 220);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(0xE6, 0xEC, 0xF3));
    p.setBrush(face);
    p.drawEllipse(QPointF(128, 128), 92, 92);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xC9, 0xD5, 0xE3), 3));
    p.drawEllipse(QPointF(128, 128), 40, 92);
    p.drawLine(QPointF(36, 128), QPointF(220, 128));
    QPainterPath upper(QPointF(50, 84));
    upper.quadTo(QPointF(128, 104), QPointF(206, 84));
    QPainterPath lower(QPointF(50, 172));
    lower.quadTo(QPointF(128, 152), QPointF(206, 172));
    p.drawPath(upper);
    p.drawPath(lower);
    const QColor hands(0x1F, 0x3A, 0x5F);
    p.setPen(QPen(hands, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128, 44), QPointF(128, 60));
    p.drawLine(QPointF(212, 128), QPointF(196, 128));
    p.drawLine(QPointF(128, 212), QPointF(128, 196));
    p.drawLine(QPointF(44, 128), QPointF(60, 128));
    p.drawLine(QPointF(128, 128), QPointF(172, 150));
    p.setPen(QPen(hands, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128, 128), QPointF(128, 76));
    const QColor red(0xE0, 0x48, 0x3E);
    p.setPen(QPen(red, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128, 140), QPointF(98, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // The hub comes last so it covers where the lines meet at the centre.
    p.drawEllipse(QPointF(128, 128), 9, 9);
    p.restore();
}

AppIcon::AppIcon(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintAppIcon(p, QRectF(rect()));
}

}  // namespace corvane
