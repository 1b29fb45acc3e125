/*
 * Builds the top card of the alarms page: a symbol beside a column of four alternative headline
 * labels and a caption. The constructor lays these out once and calls refresh. refresh reads the
 * model's audio and power state, picks the symbol, its colour, which labels are visible and the
 * caption text. It runs again when the model signals a change of silence, when a theme change
 * event arrives and each time the card is shown. headline then reports the first visible label.
 */
#include "settings/ReliabilityCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "settings/RadioWakeEditor.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"

namespace corvane {

namespace {
// Used only by refresh, for the speaker symbol while the audio is silent.
const QColor kWarningColor(247, 167, 0);
}

ReliabilityCard::ReliabilityCard(AppModel& model, QWidget* parent) : Card(QMargins(14, 12, 14, 12), parent), model_(model) {
    auto* row = new QWidget(this);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    symbol_ = new SymbolView(QStringLiteral("checkmark.shield.fill"), 24, row);
    h->addWidget(symbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    line_ = new ThemedLabel(tr("Wecker und Timer klingeln in jeder Ansicht – auch bei Weltkarte, Einstellungen oder im "
                               "Dock."),
                            13, QFont::DemiBold, ThemedLabel::Tone::foreground, row);
    warningLine_ = new ThemedLabel(tr("Achtung: Der Computer ist stummgeschaltet oder auf 0 % Lautstärke – Wecker wären "
                                      "nicht zu hören!"),
                                   13, QFont::DemiBold, ThemedLabel::Tone::warning, row);
    missingLine_ = new ThemedLabel(tr("Achtung: Keine Tonausgabe gefunden – Wecker wären nicht zu hören!"), 13,
                                   QFont::DemiBold, ThemedLabel::Tone::warning, row);
    unansweredLine_ = new ThemedLabel(tr("Achtung: Der Soundserver antwortet nicht – Wecker wären nicht zu hören!"),
                                      13, QFont::DemiBold, ThemedLabel::Tone::warning, row);
    // The order of this list is also the order headline scans in, so it decides which visible
    // label counts as the first line.
    for (ThemedLabel* l : {line_, warningLine_, missingLine_, unansweredLine_}) {
        l->setWordWrap(true);
        texts->addWidget(l);
    }
    caption_ = new Caption({}, row);
    texts->addWidget(caption_);
    h->addLayout(texts, 1);
    contentLayout()->addWidget(row);

    // Only silence has a signal here; the other states refresh reads are picked up on Show, on
    // theme events or when the page calls refresh.
    connect(&model_, &AppModel::systemAudioSilentChanged, this, &ReliabilityCard::refresh);
    // Sets the labels' visibility and the caption before the card is first shown.
    refresh();
}

QString ReliabilityCard::headline() const {
    // If the audio is not silent but missing is reported, line_ and missingLine_ both show, and
    // line_ wins because it comes first.
    for (const ThemedLabel* l : {line_, warningLine_, missingLine_, unansweredLine_})
        if (!l->isHidden()) return l->text();
    return {};
}
QString ReliabilityCard::caption() const { return caption_->text(); }
QString ReliabilityCard::symbol() const { return symbol_->symbol(); }

bool ReliabilityCard::event(QEvent* event) {
    // The shield's colour is the theme accent, so a theme change must repaint it; Show catches any
    // state that changed while the card was hidden.
    if (event->type() == ThemeChangeEvent::eventType() || event->type() == QEvent::Show) refresh();
    return Card::event(event);
}

void ReliabilityCard::refresh() {
    const bool silent = model_.systemAudioSilent();
    symbol_->setSymbol(silent ? QStringLiteral("speaker.slash.fill") : QStringLiteral("checkmark.shield.fill"));
    // The warning keeps its amber on every palette; the shield takes the accent.
    symbol_->setColor(silent ? std::optional<QColor>(kWarningColor) : std::optional<QColor>(themeOf(this).accent.toQColor()));
    const bool missing = model_.systemAudioMissing();
    const bool unanswered = model_.systemAudioUnanswered();
    line_->setVisible(!silent);
    // The generic muted line yields to the more specific causes. For example, silent and missing
    // shows only missingLine_, while missing and unanswered can show together.
    warningLine_->setVisible(silent && !missing && !unanswered);
    missingLine_->setVisible(missing);
    unansweredLine_->setVisible(unanswered);
    // Cached, so showsPowerActivity reports the caption actually on screen even if the model has
    // moved on since this refresh.
    shownPower_ = model_.powerActivity();
    caption_->setText(shownPower_
                          ? tr("Solange ein Wecker aktiv ist oder ein Timer läuft, verhindert die App den automatischen "
                               "Ruhezustand (der Bildschirm darf ausgehen). Verpasste Wecker – z. B. bei zugeklapptem "
                               "Laptop – klingeln sofort nach dem Aufwachen mit Hinweis auf die Verspätung. Die App darf "
                               "nicht beendet werden; „–“ legt sie ins Dock.")
                          : tr("Bei aktivem Wecker verhindert die App den automatischen Ruhezustand. Zugeklappte Laptops "
                               "oder ein manuell gestarteter Ruhezustand können nicht geweckt werden – der Wecker "
                               "klingelt dann sofort nach dem Aufwachen."));
}

}  // namespace corvane
