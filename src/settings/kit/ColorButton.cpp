#include "settings/kit/ColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <utility>

#include "shell/components/Theme.h"

namespace corvane {

namespace {
constexpr int kSwatch = 18;
constexpr int kPadX = 8;
constexpr int kGap = 8;
constexpr int kHeight = 28;
}  // namespace

ColorButton::ColorButton(const QString& title, std::function<QColor()> current, QWidget* parent)
    : QAbstractButton(parent), current_(std::move(current)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(13));
    connect(this, &QAbstractButton::clicked, this, &ColorButton::openDialog);
}

ColorButton::~ColorButton() {
    if (!dialog_) return;
    // Its going away is no close for whoever waits on the dialog.
    dialog_->removeEventFilter(this);
    delete dialog_.data();
}

void ColorButton::openDialog() {
    if (!dialog_) {
        dialog_ = new QColorDialog(this);
        dialog_->setWindowTitle(dialogTitle_.isEmpty() ? text() : dialogTitle_);
        // The desktop's own dialog would report only the final choice; Qt's
        // reports each colour as the user moves, which is what the clock
        // follows live.
        dialog_->setOption(QColorDialog::DontUseNativeDialog, true);
        dialog_->setOption(QColorDialog::ShowAlphaChannel, false);
        connect(dialog_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (!c.isValid()) return;
            picks_.all.insert(c.rgb());
            picks_.last = c.rgb();
            Q_EMIT colorPicked(c);
        });
        // Every colour applies as the user moves, as it would on the desktop
        // whose dialog this is; as there, a dialog left with "Abbrechen", Esc
        // or its window's close button takes its colours back.
        connect(dialog_, &QDialog::rejected, this, &ColorButton::cancelled);
        connect(dialog_, &QDialog::accepted, this, [this] { restore_ = {}; });
        // However it goes: Esc, the window's close button, or hidden.
        dialog_->installEventFilter(this);
        dialogObject_ = dialog_.data();
    }
    if (!dialog_->isVisible()) {
        // The keyboard comes back here when the dialog closes, and a pop-up
        // holding the button keeps it here meanwhile.
        setFocus(Qt::OtherFocusReason);
        restore_ = remember_ ? remember_() : Restore();
        picks_ = Picks();
        Q_EMIT dialogOpening();
    }
    const QColor start = current_ ? current_() : QColor(Qt::black);
    {
        // Setting the start colour is no pick of the user's.
        const QSignalBlocker block(dialog_);
        dialog_->setCurrentColor(start);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ColorButton::cancelled() {
    const Restore restore = std::exchange(restore_, Restore());
    if (restore && !picks_.all.isEmpty()) restore(picks_);
}

bool ColorButton::eventFilter(QObject* watched, QEvent* event) {
    // Compared as objects: a dialog being destroyed is no dialog any more.
    if (event->type() == QEvent::Hide && watched == dialogObject_) Q_EMIT dialogClosed();
    return QAbstractButton::eventFilter(watched, event);
}

QSize ColorButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {kPadX + kSwatch + kGap + textWidth + kPadX + 2, kHeight};
}

void ColorButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ColorButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ColorButton::paintEvent(QPaintEvent*) {
    const ThemeColors& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.border.toQColor(), 1.0));
    p.setBrush((hovered_ || isDown() ? t.controlHover : t.control).toQColor());
    p.drawRoundedRect(r, 6, 6);

    const QRectF swatch(kPadX, (height() - kSwatch) / 2.0, kSwatch, kSwatch);
    p.setPen(QPen(t.border.toQColor(), 1.0));
    p.setBrush(current_ ? current_() : QColor(Qt::black));
    p.drawRoundedRect(swatch, 4, 4);

    p.setPen(t.foreground.toQColor());
    p.setFont(font());
    const QRectF textRect(swatch.right() + kGap, 0, width() - swatch.right() - kGap - kPadX, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace corvane
