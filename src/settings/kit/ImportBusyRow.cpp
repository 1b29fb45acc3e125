#include "settings/kit/ImportBusyRow.h"

#include <QHBoxLayout>
#include <QProgressBar>

#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

namespace corvane {

ImportBusyRow::ImportBusyRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    bar_ = new QProgressBar(this);
    // No share of the copy is known: the bar only moves.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bar_->setAccessibleName(tr("Datei wird übernommen"));
    row->addWidget(bar_, 0, Qt::AlignVCenter);
    label_ = new Caption(QString(), this);
    row->addWidget(label_, 1);
    cancel_ = new ThemedButton(tr("Abbrechen"), this);
    cancel_->setNaturalSize(true);
    connect(cancel_, &QAbstractButton::clicked, this, &ImportBusyRow::cancelRequested);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    setVisible(false);
}

void ImportBusyRow::setFileName(const std::optional<QString>& name) {
    busy_ = name.has_value();
    if (name) label_->setText(tr("„%1“ wird übernommen …").arg(*name));
    // A hidden bar keeps no timer running for its animation.
    setVisible(busy_);
}

}  // namespace corvane
