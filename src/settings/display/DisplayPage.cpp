/*
 * Builds the display settings page: the clocks card on top, then two columns with the display-mode
 * card and the digital-font card on the left and the dial gallery card on the right. Every control
 * writes through model_.editSettings. The page listens to settingsChanged, and refresh() copies
 * the stored settings back into the controls, so what they show always comes from the model.
 * refresh must first run after makeModeCard and makeFontCard, because it uses the buttons, the
 * picker, the slider and the preview that those two create.
 */
#include "settings/display/DisplayPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "appmodel/AppModel.h"
#include "settings/Pages.h"
#include "settings/TwoColumns.h"
#include "settings/display/ClocksCard.h"
#include "settings/display/DialGalleryCard.h"
#include "settings/kit/Bindings.h"
#include "shell/components/Card.h"
#include "shell/components/ScaleDownToFit.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"
#include "shell/digital/FontFamilies.h"

namespace corvane {

namespace {

// The rounded plate the font preview sits on, in the window's background
// colour so the digits look as they will on the clock.
class PreviewPlate : public QWidget {
public:
    explicit PreviewPlate(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeOf(this).background.toQColor());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // The plate reads its fill colour from the theme at each paint, so a theme change only needs a
    // repaint.
    bool event(QEvent* event) override {
        if (event->type() == ThemeChangeEvent::eventType()) update();
        return QWidget::event(event);
    }
};

// Sets only the top and bottom margins and returns the same widget, so a control can get its
// spacing inline in an addWidget call.
QWidget* spaced(QWidget* widget, int top, int bottom = 0) {
    widget->setContentsMargins(0, top, 0, bottom);
    return widget;
}

}  // namespace

QWidget* makeDisplayPage(AppModel& model, QWidget* parent) { return new DisplaySettings(model, parent); }

DisplaySettings::DisplaySettings(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    clocks_ = new ClocksCard(model_, this);
    page->addWidget(clocks_);
    auto* columns = new TwoColumns(this);
    columns->addLeft(makeModeCard());
    columns->addLeft(makeFontCard());
    gallery_ = new DialGalleryCard(model_, this);
    columns->addRight(gallery_);
    page->addWidget(columns);
    page->addStretch(1);

    // Connected before the first refresh, so no settings change after construction is missed.
    connect(&model_, &AppModel::settingsChanged, this, &DisplaySettings::refresh);
    refresh();
}

QWidget* DisplaySettings::makeModeCard() {
    auto* card = new Card(QMargins(14, 12, 14, 12), this);
    card->addWidget(new SectionTitle(tr("Anzeigemodus"), card));

    auto* segments = new QWidget(card);
    segments->setMaximumWidth(220);
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    analog_ = new ThemedButton(tr("Analog"), segments);
    digital_ = new ThemedButton(tr("Digital"), segments);
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other.
    auto* group = new QButtonGroup(segments);
    for (ThemedButton* b : {analog_, digital_}) {
        b->setCheckable(true);
        group->addButton(b);
        row->addWidget(b, 1);
    }
    // A click only stores the mode; the checked state and the accent come back through refresh.
    connect(analog_, &QAbstractButton::clicked, this,
            [this] { model_.editSettings([](AppSettings& s) { s.displayMode = ClockDisplayMode::analog; }); });
    connect(digital_, &QAbstractButton::clicked, this,
            [this] { model_.editSettings([](AppSettings& s) { s.displayMode = ClockDisplayMode::digital; }); });
    card->contentLayout()->addWidget(segments);

    smooth_ = new QCheckBox(tr("Sekundenzeiger flüssig bewegen"), card);
    bindToggle(smooth_, model_, [](const AppSettings& s) { return s.smoothSecondHand; },
               [](AppSettings& s, bool on) { s.smoothSecondHand = on; });
    card->addWidget(spaced(smooth_, 10));
    date_ = new QCheckBox(tr("Datum anzeigen"), card);
    bindToggle(date_, model_, [](const AppSettings& s) { return s.showDate; },
               [](AppSettings& s, bool on) { s.showDate = on; });
    card->addWidget(spaced(date_, 6));
    return card;
}

QWidget* DisplaySettings::makeFontCard() {
    auto* card = new Card(QMargins(14, 12, 14, 12), this);
    card->addWidget(new SectionTitle(tr("Schrift der Digitaluhr"), card));
    card->addWidget(spaced(new Caption(tr("Schriftart"), card), 0, 4));

    fonts_ = new QComboBox(card);
    fonts_->setAccessibleName(tr("Schriftart"));
    // The width comes from 12 characters, not from the longest installed family name, so a long
    // name cannot widen the card.
    fonts_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fonts_->setMinimumContentsLength(12);
    fonts_->addItems(model_.fontFamilies());
    // activated is emitted only for a choice the user makes, so refresh's setCurrentIndex never
    // writes the family back.
    connect(fonts_, &QComboBox::activated, this, [this](int index) { chooseFamily(fonts_->itemText(index)); });
    card->contentLayout()->addWidget(fonts_);

    card->addWidget(spaced(new Caption(tr("Schriftgröße"), card), 10));
    auto* sizeRow = new QHBoxLayout;
    size_ = new QSlider(Qt::Horizontal, card);
    size_->setRange(int(AppSettings::kMinFontSize), int(AppSettings::kMaxFontSize));
    size_->setSingleStep(1);
    size_->setPageStep(10);
    size_->setAccessibleName(tr("Schriftgröße"));
    // valueChanged is also emitted for setValue from code; refresh blocks it so the size is not
    // stored a second time.
    connect(size_, &QSlider::valueChanged, this, [this](int value) {
        const double size = sliderFontSize(value);
        model_.editSettings([size](AppSettings& s) { s.fontSize = size; });
    });
    sizeRow->addWidget(size_, 1);
    sizeText_ = new ThemedLabel(QString(), 13, QFont::Normal, ThemedLabel::Tone::foreground, card);
    sizeText_->setFixedWidth(56);
    sizeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(sizeText_);
    card->contentLayout()->addLayout(sizeRow);

    auto* plate = new PreviewPlate(card);
    plate->setFixedHeight(64);
    auto* plateLayout = new QVBoxLayout(plate);
    plateLayout->setContentsMargins(8, 4, 8, 4);
    previewFit_ = new ScaleDownToFit(plate);
    preview_ = new ThemedLabel(tr("12:34:56"), 44, QFont::DemiBold, ThemedLabel::Tone::foreground);
    previewFit_->setContent(preview_);
    plateLayout->addWidget(previewFit_);
    card->contentLayout()->addSpacing(10);
    card->contentLayout()->addWidget(plate);

    card->contentLayout()->addWidget(
        spaced(new Caption(tr("Die Uhrzeit wird bei kleinen Fenstern automatisch verkleinert."), card), 6));
    return card;
}

// Gives the default for NaN or infinity, and otherwise rounds to whole points and then clamps. For
// example, 57.5 rounds away from zero to 58, and any value above kMaxFontSize gives kMaxFontSize.
double DisplaySettings::sliderFontSize(double value) {
    if (!std::isfinite(value)) return AppSettings::kDefaultFontSize;
    return std::clamp(std::round(value), AppSettings::kMinFontSize, AppSettings::kMaxFontSize);
}

QFont DisplaySettings::previewFont(const QString& stored) {
    const QString family = fontFamilyToDraw(stored);
    // Same size and weight as the preview label was made with, so switching the font changes only
    // the face.
    if (installedFontFamilies().contains(family)) return sizedFont(QFont(family), 44, QFont::DemiBold);
    return uiFont(44, QFont::DemiBold);
}

void DisplaySettings::chooseFamily(const QString& family) {
    // The model keeps a stored name as it was typed; a name taken from the
    // picker is a family name, and blanks around it name nothing.
    const QString chosen = family.trimmed();
    // The entry shown for the default is the family it stands for here:
    // choosing it again leaves the default as it is.
    if (chosen == fontFamilyToDraw(model_.settings().fontFamily)) return;
    // The trimmed name is stored first and then passed to the settings' own normalization, inside
    // one edit.
    model_.editSettings([&](AppSettings& s) {
        s.fontFamily = chosen;
        s.normalizeFontFamily();
    });
}

// Runs once from the constructor and then after each settings change. It only sets what differs,
// where a change would cost a relayout.
void DisplaySettings::refresh() {
    const AppSettings& s = model_.settings();
    analog_->setChecked(s.displayMode == ClockDisplayMode::analog);
    digital_->setChecked(s.displayMode == ClockDisplayMode::digital);
    // The chosen segment is the filled one.
    analog_->setAccent(analog_->isChecked());
    digital_->setAccent(digital_->isChecked());

    // The default is listed as the family the clock draws it in.
    const QString shown = fontFamilyToDraw(s.fontFamily);
    // The stored name is first turned into the family drawn for it, so that the default matches
    // its listed entry.
    int index = fonts_->findText(shown, Qt::MatchExactly);
    if (index < 0) {
        // A family stored after the list was made stays choosable.
        fonts_->insertItem(0, shown);
        index = 0;
    }
    // Skipped when the right entry is already current, so the picker does not emit a change for
    // nothing.
    if (fonts_->currentIndex() != index) fonts_->setCurrentIndex(index);

    {
        // Without the blocker, setValue would emit valueChanged and store the rounded size, which
        // would start another settingsChanged and refresh.
        const QSignalBlocker block(size_);
        size_->setValue(int(sliderFontSize(s.fontSize)));
    }
    // Shows the stored size with no decimals and a no-break space before "pt". A stored 57.4 reads
    // "57 pt", while the slider stands at 57.
    sizeText_->setText(QString::asprintf("%.0f\u00A0pt", s.fontSize));

    const QFont font = previewFont(s.fontFamily);
    // The label is resized and the fit redone only when the font really changed, because each
    // change alters the preview's natural size.
    if (preview_->font() != font) {
        preview_->setFont(font);
        preview_->adjustSize();
        previewFit_->update();
    }
}

}  // namespace corvane
