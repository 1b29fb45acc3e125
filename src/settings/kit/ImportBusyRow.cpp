#include "settings/kit/ImportBusyRow.h"

#include <QHBoxLayout>
#include <QProgressBar>

#include "settings/kit/ReflowRow.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

namespace corvane {

ImportBusyRow::ImportBusyRow(QWidget* parent) : QWidget(parent) {
    // Wraps: a long file name takes lines, not width.
    label_ = new Caption(QString(), this);
    auto* controls = new QWidget(this);
    auto* line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    bar_ = new QProgressBar(controls);
    // No share of the copy is known: the bar only moves.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(kBarWidth);
    bar_->setAccessibleName(tr("Datei wird übernommen"));
    line->addWidget(bar_, 0, Qt::AlignVCenter);
    cancel_ = new ThemedButton(tr("Abbrechen"), controls);
    cancel_->setNaturalSize(true);
    connect(cancel_, &QAbstractButton::clicked, this, &ImportBusyRow::cancelRequested);
    line->addWidget(cancel_, 0, Qt::AlignVCenter);
    // The name, then the bar and "Abbrechen"; in a narrow column the bar
    // and the button go under the name.
    row_ = new ReflowLayout(label_, controls, 8, this);
    row_->setContentsMargins(0, 4, 0, 0);
    row_->setBesideOnlyOnOneLine(true);
    setVisible(false);
}

void ImportBusyRow::beginPick(QWidget* picker) {
    focusReturn_ = picker;
    if (!picker) return;
    picker->setFocus(Qt::OtherFocusReason);
    if (picker->window() == window()) QWidget::setTabOrder(picker, cancel_);
}

void ImportBusyRow::setNameBesideControls(bool beside) { row_->setBesideOnlyOnOneLine(!beside); }

void ImportBusyRow::setFileName(const std::optional<QString>& name) {
    busy_ = name.has_value();
    if (name) label_->setText(tr("„%1“ wird übernommen …").arg(*name));
    // Hidden with the keyboard in it, the row would hand the focus on to the
    // next control of the window, wherever that is.
    if (!busy_ && focusReturn_ && isAncestorOf(window()->focusWidget()) && focusReturn_->isVisible() &&
        focusReturn_->isEnabled())
        focusReturn_->setFocus(Qt::OtherFocusReason);
    // A hidden bar keeps no timer running for its animation.
    setVisible(busy_);
}

}  // namespace corvane
