/*
 * Builds the settings' design page: a left card for the theme and an own background colour, and a
 * right card for the automatic dusk. Each control writes straight to AppModel, through the bind
 * helpers, editSettings or the model's setters. Each control reads back through follow() on the
 * model's change signals, so it shows what the model keeps, not what was typed. The background
 * colour can be set four ways: a swatch, the system colour dialog, a hex field, or three channel
 * sliders. Every settingsChanged brings all of these back in line. The latitude and longitude rows
 * show only while the dusk follows the sun.
 */
#include "settings/DesignPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>

#include "appmodel/AppModel.h"
#include "platform/Text.h"
#include "settings/Pages.h"
#include "settings/TwoColumns.h"
#include "settings/kit/Bindings.h"
#include "settings/kit/ColorButton.h"
#include "settings/kit/FormGrid.h"
#include "settings/kit/Padded.h"
#include "settings/kit/WrappingCheckBox.h"
#include "shell/components/Card.h"
#include "shell/components/NumberPicker.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"

namespace corvane {

// Zero minutes reads as no transition. Any other count gets the unit after a non-breaking space,
// so "15 Minuten" never breaks between number and word.
QString transitionText(int minutes) {
    return minutes == 0 ? tr("Kein Übergang") : tr("%1\u00A0Minuten").arg(minutes);
}

namespace {

// A stored text that does not parse as hex gives a default-made RGB instead of failing.
RGB storedColor(const AppModel& model) {
    return RGB::fromHex(model.settings().customBackgroundColor).value_or(RGB{});
}

// One colour of the 72: framed in the accent while it is the own background
// colour in use.
class SwatchButton : public QAbstractButton {
public:
    // The colour is parsed once, here. The tooltip and the accessible name both carry the swatch's
    // name.
    SwatchButton(AppModel& model, const ColorSwatch& swatch)
        : model_(model), hex_(swatch.hex), color_(RGB::fromHex(swatch.hex).value_or(RGB{}).toQColor()) {
        setToolTip(swatch.name);
        setAccessibleName(swatch.name);
        setFixedHeight(20);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // Checked while selected, so the selection is also announced.
        setCheckable(true);
        // The clicked button refreshes at once; the others follow through the settingsChanged
        // handler in themeCard.
        connect(this, &QAbstractButton::clicked, this, [this] {
            model_.applyBackgroundHex(hex_);
            refresh();
        });
    }
    // Clicking a checkable button toggles its check state, so a click on the selected swatch would
    // uncheck it. Refreshing sets the check state back to what the model says. setChecked is
    // called only when the state differs.
    void refresh() {
        const bool selected = isSelected();
        if (isChecked() != selected) setChecked(selected);
        update();
    }
    // Selected only while the own background is on and the stored hex matches this swatch's hex,
    // ignoring case, so "#AABBCC" matches "#aabbcc".
    bool isSelected() const {
        const AppSettings& s = model_.settings();
        return s.useCustomBackground && s.customBackgroundColor.compare(hex_, Qt::CaseInsensitive) == 0;
    }
    QSize sizeHint() const override { return {24, 20}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = isSelected();
        const double w = selected ? 2.5 : 1.0;
        // The rectangle is inset by half the pen width, so the whole stroke stays inside the
        // widget. A selected swatch's 2.5 pen gives an inset of 1.25 on each side.
        const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.setBrush(color_);
        p.setPen(selected ? QPen(t.accent.toQColor(), w) : QPen(t.border.toQColor(0.5), w));
        p.drawRoundedRect(r, 4, 4);
    }

private:
    AppModel& model_;
    QString hex_;
    QColor color_;
};

// The stored colour as a 30 x 30 square.
class ColorPreview : public QWidget {
public:
    // Paints whatever colour is stored at each paint. themeCard asks for a repaint on every
    // settings change.
    explicit ColorPreview(AppModel& model) : model_(model) { setFixedSize(30, 30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(storedColor(model_).toQColor());
        p.setPen(QPen(themeOf(this).border.toQColor(), 1.0));
        // The half-pixel inset puts the 1-pixel border on whole pixels, so it draws sharp.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    AppModel& model_;
};

// The dusk's evaluation: its status over the brightness, on the background.
class StatusBox : public QWidget {
public:
    // status and brightness are left public; duskCard writes their texts.
    StatusBox() {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(10, 8, 10, 8);
        box->setSpacing(2);
        status = new ThemedLabel(QString(), 12, QFont::Normal, ThemedLabel::Tone::foreground);
        status->setWordWrap(true);
        brightness = new Caption;
        box->addWidget(status);
        box->addWidget(brightness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    ThemedLabel* status;
    Caption* brightness;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeOf(this).background.toQColor());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// Channel 0 is red, 1 is green and 2 is blue. The other two channels are passed as kKeepComponent,
// so only this slider's channel changes: green at 128 calls setBackgroundComponent(keep, 128,
// keep).
QSlider* channelSlider(AppModel& model, const char* name, int channel) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 255);
    slider->setSingleStep(1);
    slider->setPageStep(16);
    slider->setAccessibleName(tr(name));
    QObject::connect(slider, &QSlider::valueChanged, slider, [&model, channel](int value) {
        const int v = std::clamp(value, 0, 255);
        const int keep = AppModel::kKeepComponent;
        model.setBackgroundComponent(channel == 0 ? v : keep, channel == 1 ? v : keep, channel == 2 ? v : keep);
    });
    return slider;
}

Card* themeCard(AppModel& model) {
    auto* card = new Card;
    QVBoxLayout* l = card->contentLayout();
    l->addWidget(new SectionTitle(tr("Theme")));

    auto* theme = fitToEntries(new QComboBox);
    theme->setAccessibleName(tr("Theme"));
    theme->addItem(tr("Hell oder dunkel wie das System"), int(ThemeMode::system));
    theme->addItem(tr("Hell"), int(ThemeMode::light));
    theme->addItem(tr("Dunkel"), int(ThemeMode::dark));
    theme->addItem(tr("Automatische Dämmerung"), int(ThemeMode::dusk));
    // Each entry carries its ThemeMode as int item data; the choice is stored as that enum.
    bindChoice(
        theme, model, [](const AppSettings& s) { return QVariant(int(s.theme)); },
        [](AppSettings& s, const QVariant& v) { s.theme = ThemeMode(v.toInt()); });
    l->addWidget(theme);

    auto* own = new WrappingCheckBox(tr("Eigene Hintergrundfarbe verwenden"));
    bindToggle(
        own, model, [](const AppSettings& s) { return s.useCustomBackground; },
        [](AppSettings& s, bool on) { s.useCustomBackground = on; });
    l->addWidget(padded(own, QMargins(0, 8, 0, 8)));

    auto* swatches = new QWidget;
    swatches->setAccessibleName(tr("Farbfelder"));
    auto* grid = new QGridLayout(swatches);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    std::vector<SwatchButton*> buttons;
    int n = 0;
    // Eight swatches to a row: swatch 13 goes to row 1, column 5.
    for (const ColorSwatch& swatch : AppModel::paletteSwatches()) {
        auto* b = new SwatchButton(model, swatch);
        grid->addWidget(b, n / 8, n % 8);
        buttons.push_back(b);
        ++n;
    }
    // Equal stretch on the eight columns, so the swatches share the card's width.
    for (int c = 0; c < 8; ++c) grid->setColumnStretch(c, 1);
    l->addWidget(swatches);

    // The button reads the model's current colour whenever it needs one, not once here.
    auto* picker = new ColorButton(tr("Beliebige Farbe wählen …"), [&model] { return model.customBackgroundColor(); });
    picker->setDialogTitle(tr("Hintergrundfarbe auswählen"));
    QObject::connect(picker, &ColorButton::colorPicked, picker,
                     [&model](const QColor& c) { model.setCustomBackgroundColor(c); });
    // Cancelled, the dialog leaves the background as it was, the own colour
    // switched off again if it was off.
    picker->setRestore([&model] {
        return [&model, color = model.settings().customBackgroundColor,
                on = model.settings().useCustomBackground](const ColorButton::Picks& picks) {
            // A colour set elsewhere after the last pick stays.
            if (!picks.isLast(model.customBackgroundColor())) return;
            // Both fields are set in one edit, so the restore is a single settings change.
            model.editSettings([&](AppSettings& next) {
                next.customBackgroundColor = color;
                next.useCustomBackground = on;
            });
        };
    });
    l->addWidget(paddedTop(picker, 10, Qt::AlignLeft));

    auto* values = new FormGrid(6);
    auto* colorRow = new QWidget;
    auto* colorBox = new QHBoxLayout(colorRow);
    colorBox->setContentsMargins(0, 0, 0, 0);
    auto* hex = new QLineEdit;
    hex->setPlaceholderText(QStringLiteral("#RRGGBB"));
    hex->setAccessibleName(tr("Farbe"));
    // textEdited fires only on the user's own typing, so showText writing the model's answer back
    // does not loop into the model.
    QObject::connect(hex, &QLineEdit::textEdited, hex, [&model](const QString& text) { model.setCustomBackgroundHex(text); });
    colorBox->addWidget(hex, 1);
    auto* preview = new ColorPreview(model);
    colorBox->addSpacing(8);
    colorBox->addWidget(preview);
    values->addRow(tr("Farbe"), colorRow);
    const char* channelNames[] = {"Rot", "Grün", "Blau"};
    std::vector<QSlider*> sliders;
    for (int c = 0; c < 3; ++c) {
        // The untranslated channel name feeds both the slider's accessible name and the row's
        // label.
        sliders.push_back(channelSlider(model, channelNames[c], c));
        values->addRow(tr(channelNames[c]), sliders.back());
    }
    l->addWidget(paddedTop(values, 8));
    auto* error = new WarningText;
    l->addWidget(error);
    l->addWidget(paddedTop(new Caption(tr("72 Farben in 9 Farbtönen, dazu die Farbauswahl des Systems mit Farbrad, "
                                          "Reglern und Farbpaletten. Schrift- und Bedienelementfarben passen sich "
                                          "automatisch an, damit alles lesbar bleibt.")),
                           8));

    // Each settings change repaints the swatches, the picker and the preview, and moves the
    // sliders to the stored channels.
    follow(card, model, &AppModel::settingsChanged, [&model, buttons, picker, preview, sliders] {
        for (SwatchButton* b : buttons) b->refresh();
        picker->update();
        preview->update();
        const RGB rgb = storedColor(model);
        const int channels[] = {rgb.r, rgb.g, rgb.b};
        for (int c = 0; c < 3; ++c) {
            // A slider already at its value is left alone. Otherwise the value is set under a
            // QSignalBlocker, so setValue does not fire valueChanged and write the channel back to
            // the model.
            if (sliders[std::size_t(c)]->value() == channels[c]) continue;
            const QSignalBlocker block(sliders[std::size_t(c)]);
            sliders[std::size_t(c)]->setValue(channels[c]);
        }
    });
    follow(hex, model, &AppModel::customBackgroundHexChanged, [&model, hex] {
        // While the user types, the model may answer with the stored form of
        // what the field already says ("#123" read as "#112233"); writing it
        // back would put digits under the cursor that were never typed, and
        // the next keystroke would land behind them.
        const std::optional<RGB> typed = RGB::fromHex(hex->text());
        if (hex->hasFocus() && typed && typed == RGB::fromHex(model.customBackgroundHex())) return;
        // Without focus, or when the typed text means another colour, the field takes the model's
        // form of the colour.
        showText(hex, model.customBackgroundHex());
    });
    // The warning line shows whatever error the model reports for the hex text.
    follow(error, model, &AppModel::backgroundHexErrorChanged, [&model, error] { error->setWarning(model.backgroundHexError()); });
    return card;
}

// "Stunde : Minute Uhr" of one of the dusk's two times.
QWidget* timeRow(AppModel& model, qint64 DuskSettings::*hour, qint64 DuskSettings::*minute,
                 void (DuskSettings::*setHour)(qint64), void (DuskSettings::*setMinute)(qint64)) {
    // Hours and minutes are read as fields but written through the setters, so one builder serves
    // both the day start and the night start.
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The pickers' ranges limit the values to 0–23 hours and 0–59 minutes before they reach the
    // setters.
    auto* h = new NumberPicker(tr("Stunde"), 0, 23);
    auto* m = new NumberPicker(tr("Minute"), 0, 59);
    // Two of them, the colon and "Uhr" share a row beside the label in a
    // narrow column: two digits and the arrow need no more than this.
    for (NumberPicker* picker : {h, m}) picker->setFixedWidth(54);
    auto* colon = new ThemedLabel(QStringLiteral(":"), 13, QFont::Normal, ThemedLabel::Tone::foreground);
    colon->setContentsMargins(6, 0, 6, 0);
    auto* uhr = new ThemedLabel(tr("Uhr"), 13, QFont::Normal, ThemedLabel::Tone::foreground);
    uhr->setContentsMargins(8, 0, 0, 0);
    box->addWidget(h);
    box->addWidget(colon);
    box->addWidget(m);
    box->addWidget(uhr);
    box->addStretch(1);
    // Each change goes through editSettings and the member setter, not a direct field write.
    QObject::connect(h, &NumberPicker::valueChanged, h, [&model, setHour](int v) {
        model.editSettings([&](AppSettings& s) { (s.dusk.*setHour)(v); });
    });
    QObject::connect(m, &NumberPicker::valueChanged, m, [&model, setMinute](int v) {
        model.editSettings([&](AppSettings& s) { (s.dusk.*setMinute)(v); });
    });
    // On every settings change both pickers take the stored values, so a value that a setter
    // changes shows as stored.
    follow(row, model, &AppModel::settingsChanged, [&model, h, m, hour, minute] {
        h->setValue(int(model.settings().dusk.*hour));
        m->setValue(int(model.settings().dusk.*minute));
    });
    return row;
}

// A coordinate's field over its error line.
QWidget* coordinateField(QLineEdit* edit, WarningText* error) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // No spacing, so the error line sits right under its field.
    column->setSpacing(0);
    column->addWidget(edit);
    column->addWidget(error);
    return box;
}

Card* duskCard(AppModel& model) {
    auto* card = new Card;
    QVBoxLayout* l = card->contentLayout();
    auto* title = new SectionTitle(tr("Automatische Dämmerung"));
    title->setContentsMargins(0, 0, 0, 2);
    l->addWidget(title);
    l->addWidget(padded(new Caption(tr("Wirkt beim Theme „Automatische Dämmerung“. Nur die App wird angepasst – "
                                       "nicht die Bildschirmhelligkeit.")),
                        QMargins(0, 0, 0, 8)));

    auto* grid = new FormGrid(8);
    auto* mode = fitToEntries(new QComboBox);
    mode->setAccessibleName(tr("Dämmerungsmodus"));
    mode->addItem(tr("Zeitgesteuert"), int(DuskSource::schedule));
    mode->addItem(tr("Sonnenauf-/untergang"), int(DuskSource::sun));
    bindChoice(
        mode, model, [](const AppSettings& s) { return QVariant(int(s.dusk.source)); },
        [](AppSettings& s, const QVariant& v) { s.dusk.source = DuskSource(v.toInt()); });
    grid->addRow(tr("Modus"), mode);
    grid->addRow(tr("Tagbeginn"), timeRow(model, &DuskSettings::dayStartHour, &DuskSettings::dayStartMinute,
                                          &DuskSettings::setDayStartHour, &DuskSettings::setDayStartMinute));
    grid->addRow(tr("Nachtbeginn"), timeRow(model, &DuskSettings::nightStartHour, &DuskSettings::nightStartMinute,
                                            &DuskSettings::setNightStartHour, &DuskSettings::setNightStartMinute));
    auto* transition = fitToEntries(new QComboBox);
    transition->setAccessibleName(tr("Übergangsdauer"));
    // Each entry carries its minute count as item data; the choice is stored through
    // setTransitionMinutes.
    for (int minutes : kTransitionChoices) transition->addItem(transitionText(minutes), minutes);
    bindChoice(
        transition, model, [](const AppSettings& s) { return QVariant(int(s.dusk.transitionMinutes)); },
        [](AppSettings& s, const QVariant& v) { s.dusk.setTransitionMinutes(v.toInt()); });
    grid->addRow(tr("Übergang"), transition);

    auto* latitude = new QLineEdit;
    latitude->setPlaceholderText(tr("z. B. 52,52"));
    latitude->setToolTip(tr("Nord positiv, z. B. 52,52 (Berlin)"));
    latitude->setAccessibleName(tr("Breitengrad"));
    auto* latitudeError = new WarningText;
    auto* longitude = new QLineEdit;
    longitude->setPlaceholderText(tr("z. B. 13,405"));
    longitude->setToolTip(tr("Ost positiv, z. B. 13,405 (Berlin)"));
    longitude->setAccessibleName(tr("Längengrad"));
    auto* longitudeError = new WarningText;
    // addRow gives back the row index, which the visibility handler below uses.
    const int latitudeRow = grid->addRow(tr("Breitengrad"), coordinateField(latitude, latitudeError));
    const int longitudeRow = grid->addRow(tr("Längengrad"), coordinateField(longitude, longitudeError));
    // The raw text goes to the model. The model answers with its own text and error through the
    // follow() calls below.
    QObject::connect(latitude, &QLineEdit::textEdited, latitude, [&model](const QString& t) { model.setLatitudeText(t); });
    QObject::connect(longitude, &QLineEdit::textEdited, longitude, [&model](const QString& t) { model.setLongitudeText(t); });
    follow(latitude, model, &AppModel::latitudeTextChanged, [&model, latitude] { showText(latitude, model.latitudeText()); });
    follow(longitude, model, &AppModel::longitudeTextChanged, [&model, longitude] { showText(longitude, model.longitudeText()); });
    follow(latitudeError, model, &AppModel::latitudeErrorChanged,
           [&model, latitudeError] { latitudeError->setWarning(model.latitudeError()); });
    follow(longitudeError, model, &AppModel::longitudeErrorChanged,
           [&model, longitudeError] { longitudeError->setWarning(model.longitudeError()); });
    // The coordinates matter only when the dusk follows the sun, so their rows hide in scheduled
    // mode.
    follow(grid, model, &AppModel::settingsChanged, [&model, grid, latitudeRow, longitudeRow] {
        const bool sun = model.settings().dusk.source == DuskSource::sun;
        grid->setRowVisible(latitudeRow, sun);
        grid->setRowVisible(longitudeRow, sun);
    });
    l->addWidget(grid);

    auto* status = new StatusBox;
    status->setAccessibleName(tr("Dämmerungsstatus"));
    l->addWidget(paddedTop(status, 12));
    // The status comes from the last dusk evaluation; the brightness text comes from the model.
    const auto refreshStatus = [&model, status] {
        status->status->setText(model.lastDusk().status);
        status->brightness->setText(model.brightnessText());
    };
    follow(status, model, &AppModel::lastDuskChanged, refreshStatus);
    // Also refreshed on a settings change, so the box catches a change that leaves lastDusk as it
    // was.
    QObject::connect(&model, &AppModel::settingsChanged, status, refreshStatus);
    return card;
}

}  // namespace

// The theme card goes on the left and the dusk card on the right; TwoColumns decides how the two
// are laid out.
QWidget* makeDesignPage(AppModel& model, QWidget* parent) {
    auto* page = new TwoColumns(parent);
    page->addLeft(themeCard(model));
    page->addRight(duskCard(model));
    return page;
}

}  // namespace corvane
