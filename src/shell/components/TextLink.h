#pragma once

#include <QAbstractButton>
#include <QUrl>

#include "shell/components/FocusRing.h"

namespace corvane {

// A text link in the accent colour; opens its address with the desktop's
// handler for it. One Tab stop; its focus ring goes around the words, clear
// of them, since a link has no frame to carry one.
class TextLink : public QAbstractButton, public FocusShaped {
    Q_OBJECT
public:
    TextLink(const QString& text, QUrl target, double fontSize = 13, QWidget* parent = nullptr);

    const QUrl& target() const { return target_; }
    // Where the words are drawn.
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    FocusOutline focusOutline() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUrl target_;
};

}  // namespace corvane
