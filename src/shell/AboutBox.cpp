/*
 * Builds the "Über Corvane" dialog: the icon at the top left, beside it a column with the name,
 * the version and the summary, and below them a box with one OK button that accepts the dialog.
 * The version and summary texts are static, so they can be read without building a box.
 */
#include "shell/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Text.h"
#include "shell/components/AppIcon.h"
#include "shell/components/TextLines.h"

namespace corvane {

// CORVANE_VERSION has to expand to a string literal, since QStringLiteral only takes literals.
QString AboutBox::versionText() { return tr("Version %1").arg(QStringLiteral(CORVANE_VERSION)); }

QString AboutBox::summary() {
    return tr("Die Weltuhr für den Schreibtisch – mit Weltkarte, Weckern, Countdowns und Stoppuhren.");
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Über Corvane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    // As large as the texts need and no larger: no line is cut, and the box
    // does not pretend to be resizable.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* head = new QHBoxLayout;
    head->setSpacing(16);
    head->addWidget(new AppIcon(64, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new ThemedLabel(QStringLiteral("Corvane"), 20, QFont::DemiBold, ThemedLabel::Tone::foreground, this));
    texts->addWidget(new ThemedLabel(versionText(), 13, QFont::Normal, ThemedLabel::Tone::secondary, this));
    texts->addSpacing(6);
    texts->addWidget(new ThemedLabel(summary(), 13, QFont::Normal, ThemedLabel::Tone::foreground, this));
    // The stretch keeps the texts at the top, level with the icon, when the icon is taller than
    // they are.
    texts->addStretch(1);
    head->addLayout(texts, 1);
    layout->addLayout(head);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons_);
    // As the default button, OK is pressed by Enter.
    buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
}

}  // namespace corvane
