#pragma once

#include <QWidget>

class QPainter;

namespace corvane {

// The program's icon, drawn from the same shapes as its desktop icon, so it
// is sharp at any size and needs no file at run time.
void paintAppIcon(QPainter& p, const QRectF& rect);

class AppIcon : public QWidget {
public:
    explicit AppIcon(int side = 64, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
