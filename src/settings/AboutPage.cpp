#include "settings/AboutPage.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>

#include "platform/Text.h"
#include "settings/Pages.h"
#include "settings/TwoColumns.h"
#include "settings/kit/Padded.h"
#include "shell/components/AppIcon.h"
#include "shell/components/Card.h"
#include "shell/components/Icons.h"
#include "shell/components/TextLines.h"
#include "shell/components/TextLink.h"
#include "shell/components/Theme.h"

namespace corvane {

// A missing or empty part falls back on its own. For example, "3.1" with no build gives "Version
// 3.1 (1)", and neither part given gives "Version 2.0 (1)".
QString aboutVersionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build) {
    const QString v = shortVersion && !shortVersion->isEmpty() ? *shortVersion : QStringLiteral("2.0");
    const QString b = build && !build->isEmpty() ? *build : QStringLiteral("1");
    return tr("Version %1 (%2)").arg(v, b);
}

const QString& Maker::name() {
    static const QString s = QStringLiteral("Velmor Software");
    return s;
}
const QString& Maker::webText() {
    static const QString s = QStringLiteral("velmor.de/corvane");
    return s;
}
const QString& Maker::webUrl() {
    static const QString s = QStringLiteral("https://velmor.de/corvane");
    return s;
}
const QString& Maker::mail() {
    static const QString s = QStringLiteral("corvane@velmor.de");
    return s;
}

QString copyrightLine(int year) {
    // A plain number: no grouping separator inside the year.
    return tr("Copyright © %1 %2. Alle Rechte vorbehalten.").arg(QString::number(year), Maker::name());
}

namespace {

// A symbol in the palette's accent colour, 18 wide.
class AccentSymbol : public QWidget {
public:
    // Looks the symbol's path up once, when the widget is made; each paint draws that stored path.
    explicit AccentSymbol(const QString& symbol) : path_(&icons::path(symbol)) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Draws in a 16 by 16 square inset by 1 pixel in the 18 by 18 widget. The accent is read
        // at every paint, so a theme change shows at the next repaint.
        icons::draw(p, *path_, QRectF(1, 1, 16, 16), themeOf(this).accent.toQColor());
    }

private:
    const QPainterPath* path_;
};

struct Feature {
    const char* symbol;
    const char* text;
};
// The texts are untranslated source strings; tr() is applied where each line is built, in
// presentationCard.
constexpr Feature kFeatures[] = {
    {"gift", "Kostenlos – ohne Abo, ohne In-App-Käufe"},
    {"nosign", "Keine Werbung"},
    {"hand.raised", "Keine Datensammlung, kein Tracking"},
    {"wifi.slash", "Funktioniert vollständig offline"},
    {"globe", "Bis zu 24 Weltuhren mit eigener Zeitzone"},
    {"map", "Weltkarte mit über 900 Städten, Tag und Nacht live"},
    {"alarm", "4 Wecker, 2 Countdowns, 2 Stoppuhren"},
    // A Linux desktop has no notification centre to hold a widget.
    {"square.grid.2x2", "Widget für den Schreibtisch"},
    {"paintpalette", "8 Zifferblätter, eigene Bilder, 72 Farben"},
};

Card* presentationCard() {
    auto* card = new Card;
    QVBoxLayout* l = card->contentLayout();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new AppIcon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new ThemedLabel(QStringLiteral("Corvane"), 24, QFont::DemiBold, ThemedLabel::Tone::foreground));
    // Translated when the first card is made and kept for every card made after it.
    static const QString tagline = tr("Die wunderschöne Tickora");
    names->addWidget(new ThemedLabel(tagline, 13, QFont::Normal, ThemedLabel::Tone::foreground));
    // Only the short version is passed, so the build number always shows as the default.
    names->addWidget(new Caption(aboutVersionText(QStringLiteral(CORVANE_VERSION), std::nullopt)));
    row->addLayout(names);
    row->addStretch(1);
    l->addWidget(header);

    auto* features = new QWidget;
    features->setAccessibleName(tr("Funktionen"));
    auto* list = new QVBoxLayout(features);
    // The top margin sets the feature list apart from the header above it.
    list->setContentsMargins(0, 14, 0, 0);
    list->setSpacing(6);
    for (const Feature& f : kFeatures) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new AccentSymbol(QString::fromLatin1(f.symbol)), 0, Qt::AlignVCenter);
        auto* text = new ThemedLabel(tr(f.text), 13, QFont::Normal, ThemedLabel::Tone::foreground);
        text->setWordWrap(true);
        // A stretch of 1 gives the text the width left after the symbol, so long features wrap
        // instead of widening the card.
        line->addWidget(text, 1);
        list->addLayout(line);
    }
    l->addWidget(features);
    auto* keys = new Caption(tr("Tastatur: Esc schließt die Einstellungen, Strg+, öffnet sie, Strg+Q beendet die App."));
    l->addWidget(paddedTop(keys, 12));
    return card;
}

Card* makerCard() {
    auto* card = new Card;
    QVBoxLayout* l = card->contentLayout();
    l->addWidget(new SectionTitle(tr("Entwickler")));
    l->addWidget(new ThemedLabel(Maker::name(), 15, QFont::DemiBold, ThemedLabel::Tone::foreground));
    auto* links = new QWidget;
    auto* grid = new QGridLayout(links);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(new Caption(tr("Web")), 0, 0);
    grid->addWidget(new TextLink(Maker::webText(), QUrl(Maker::webUrl())), 0, 1, Qt::AlignLeft);
    grid->addWidget(new Caption(tr("E-Mail")), 1, 0);
    // The link opens a mail to the same address that it shows.
    grid->addWidget(new TextLink(Maker::mail(), QUrl(QStringLiteral("mailto:") + Maker::mail())), 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    l->addWidget(links);
    // The year is read when the card is built, not each time it is shown.
    l->addWidget(paddedTop(new Caption(copyrightLine(QDate::currentDate().year())), 12));
    return card;
}

}  // namespace

// The model is not used: everything shown here is fixed text or built in.
QWidget* makeAboutPage(AppModel&, QWidget* parent) {
    auto* page = new TwoColumns(parent);
    page->addLeft(presentationCard());
    page->addRight(makerCard());
    return page;
}

}  // namespace corvane
