#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QSet>
#include <functional>

#include "shell/components/FocusRing.h"

namespace corvane {

// A button showing a colour and a title that opens the colour dialog (Qt's
// own, without alpha). Every colour the user moves to in the dialog is one
// `colorPicked`, so what it colours follows live; the dialog starts from what
// `current` says at that moment, and the swatch paints whatever `current`
// says, so the button holds no copy of the colour. "OK" keeps the colour;
// "Abbrechen", Esc or closing the window put back what was there before the
// dialog opened (see setRestore).
class ColorButton : public QAbstractButton, public FocusShaped {
    Q_OBJECT
public:
    explicit ColorButton(const QString& title, std::function<QColor()> current, QWidget* parent = nullptr);
    ~ColorButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    FocusOutline focusOutline() const override { return {QRectF(rect()), 6}; }

    // The dialog's window title, naming what is picked; the button's own
    // title when none is set.
    void setDialogTitle(const QString& title) { dialogTitle_ = title; }

    // The colours the dialog gave while it was open, compared as the
    // settings keep colours: eight bits a channel.
    struct Picks {
        QSet<QRgb> all;
        QRgb last = 0;
        bool contains(const QColor& color) const { return all.contains(color.rgb()); }
        bool isLast(const QColor& color) const { return color.rgb() == last; }
    };
    // Called as the dialog opens, `remember` keeps what the picks may change
    // and returns what puts it back. A cancelled dialog that picked anything
    // runs that with its picks, to put back what still shows one of them:
    // what was changed elsewhere meanwhile stays.
    using Restore = std::function<void(const Picks& picks)>;
    void setRestore(std::function<Restore()> remember) { remember_ = std::move(remember); }

    // The open dialog, if any (for tests).
    QColorDialog* dialog() const { return dialog_; }
    void openDialog();

Q_SIGNALS:
    void colorPicked(const QColor& color);
    // Around the dialog's time on screen, so a pop-up holding the button
    // can stay open meanwhile.
    void dialogOpening();
    void dialogClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelled();

    std::function<QColor()> current_;
    std::function<Restore()> remember_;
    // For the dialog on screen: what puts back the colours from before, and
    // the colours picked.
    Restore restore_;
    Picks picks_;
    QString dialogTitle_;
    QPointer<QColorDialog> dialog_;
    const QObject* dialogObject_ = nullptr;
    bool hovered_ = false;
};

}  // namespace corvane
