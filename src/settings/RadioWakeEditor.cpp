/*
 * Builds the editor that sets how one alarm wakes: with its own tone, or by starting the Sonvela
 * radio program. It also builds two small painting widgets used by that editor. The constructor
 * lays out rows for source, fade-in, mode, station, volume, link buttons and notices. Each control
 * writes through editAlarm into the AppModel's settings for alarm index_, and the model's
 * settingsChanged signal calls refresh, which rereads that alarm and sets every control, blocking
 * signals where a control would otherwise write the value back. A station comes either from a
 * popup StationPicker or from a pasted wake link, whose station name is then fetched by a request
 * the model owns. RadioLinks supplies the clipboard and the directory, so tests can swap in their
 * own.
 */
#include "settings/RadioWakeEditor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.h"
#include "settings/StationPicker.h"
#include "settings/display/PopupPanel.h"
#include "settings/kit/Bindings.h"
#include "settings/kit/Padded.h"
#include "settings/kit/ReflowRow.h"
#include "shell/components/Icons.h"
#include "shell/components/TextLines.h"
#include "shell/components/TextLink.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"

namespace corvane {

namespace {

// A row that starts with a field label: the labels of a card line up in one
// column of at least this width.
QHBoxLayout* labelledRow(QWidget* row, const QString& label) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* field = new FieldLabel(label, row);
    // A minimum width, not a fixed one: with the Fixed policy a label whose text needs more than
    // kLabelWidth keeps its own size hint and widens only its own row.
    field->setMinimumWidth(RadioWakeEditor::kLabelWidth);
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(field);
    return layout;
}

// Texts that show a stored value are cut to this many characters before they
// are measured: a station name or UUID from a hostile link may be huge.
constexpr qsizetype kShownTextLimit = 256;


}  // namespace

// Gives nullopt both when there is no clipboard object and when text() is a null QString; an empty
// but non-null text is passed on as a value for the caller to parse.
std::optional<QString> RadioLinks::systemClipboardText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return std::nullopt;
    const QString text = clipboard->text();
    if (text.isNull()) return std::nullopt;
    return text;
}

// A single function-local static shared by all callers; the editor's constructor takes RadioLinks
// by value, so changing this object later does not reach an editor already built.
RadioLinks& defaultRadioLinks() {
    static RadioLinks links;
    return links;
}

// --- Small views ------------------------------------------------------------------

ElidedText::ElidedText(QWidget* parent) : QWidget(parent) {
    setFont(uiFont(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedText::setText(const QString& text, bool whole) {
    // The text is cut to kShownTextLimit before the comparison, so text_, the tooltip and every
    // measurement use the cut text, and setting the same long text again does nothing.
    const QString shown = text.left(kShownTextLimit);
    if (shown == text_ && whole == whole_) return;
    text_ = shown;
    whole_ = whole;
    // The tooltip holds the whole stored text because the painted line may be elided.
    setToolTip(text_);
    // Both size hints depend on text_ and whole_, so the layout must be told they changed.
    updateGeometry();
    update();
}

void ElidedText::setPrimary(bool primary) {
    if (primary == primary_) return;
    primary_ = primary;
    update();
}

QSize ElidedText::sizeHint() const {
    const QFontMetrics fm(font());
    // The preferred width is the text width capped at 240 px: a name 400 px wide asks for 240 and
    // is elided when painted.
    return {std::min(fm.horizontalAdvance(text_), 240), fm.height()};
}

QSize ElidedText::minimumSizeHint() const {
    const QFontMetrics fm(font());
    // A whole text cannot shrink below its full width; any other text may shrink to 20 px, leaving
    // room for little more than the ellipsis.
    return {whole_ ? fm.horizontalAdvance(text_) : 20, fm.height()};
}

void ElidedText::paintEvent(QPaintEvent*) {
    const ThemeColors& theme = themeOf(this);
    QPainter p(this);
    p.setPen((primary_ ? theme.foreground : theme.secondaryForeground).toQColor());
    const QFontMetrics fm(font());
    // Elision is worked out from the current width on every paint, so a resize re-elides without
    // storing anything.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text_, Qt::ElideRight, width()));
}

SymbolView::SymbolView(const QString& symbol, int side, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    setFixedSize(side, side);
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void SymbolView::setColor(std::optional<QColor> color) {
    // Comparing optionals treats two nullopts as equal, so resetting to the theme colour twice
    // causes no repaint.
    if (color == color_) return;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a set colour, the theme's secondary foreground is looked up at paint time, so a
    // theme change shows on the next repaint.
    icons::draw(p, symbol_, QRectF(rect()), color_.value_or(themeOf(this).secondaryForeground.toQColor()));
}

// --- RadioWakeEditor ------------------------------------------------------------------

const std::vector<qint64>& RadioWakeEditor::fadeOptions() {
    // Fade durations in seconds, from 0 (no fade) to 600 (ten minutes).
    static const std::vector<qint64> options{0, 30, 60, 100, 180, 300, 600};
    return options;
}

QString RadioWakeEditor::fadeLabel(qint64 seconds) {
    if (seconds == 0) return tr("Aus – sofort laut");
    // Below two minutes the label counts seconds, so 100 reads "In 100 Sekunden lauter". From 120
    // on it shows whole minutes by integer division: 180 gives 3, and 150 would also round down to
    // 2.
    if (seconds < 120) return tr("In %1\u00A0Sekunden lauter").arg(seconds);
    return tr("In %1\u00A0Minuten lauter").arg(seconds / 60);
}

std::vector<qint64> RadioWakeEditor::fadeEntries(qint64 stored) {
    std::vector<qint64> entries = fadeOptions();
    // A stored value outside the options, such as 45, goes first: {45, 0, 30, 60, …}. It is
    // inserted only when absent, so no entry is ever duplicated.
    if (std::find(entries.begin(), entries.end(), stored) == entries.end()) entries.insert(entries.begin(), stored);
    return entries;
}

RadioWakeEditor::Notice RadioWakeEditor::noticeFor(const AlarmSettings& alarm, bool installed, bool testFailed) {
    // The checks run in order and the first match wins: a missing program outranks a missing
    // station, which outranks a failed test.
    if (!installed) return Notice::notInstalled;
    // An empty identifier counts as chosen here; the test button still treats
    // it as no station.
    if (alarm.radioMode == AlarmSettings::RadioMode::station && !alarm.radioStationUUID) return Notice::chooseStation;
    if (testFailed) return Notice::testFailed;
    return Notice::silence;
}

qint64 RadioWakeEditor::volumeFromSlider(double value) {
    // NaN and both infinities become full volume.
    if (!std::isfinite(value)) return 100;
    // The inner clamp keeps llround inside the range of long long; the result is then clamped to
    // 1…100. So 0.4 rounds to 0 and becomes 1, 57.5 becomes 58, and 250 becomes 100.
    return std::clamp<qint64>(std::llround(std::clamp(value, -1e6, 1e6)), 1, 100);
}

RadioWakeEditor::RadioWakeEditor(AppModel& model, int index, RadioLinks links, QWidget* parent)
    : QWidget(parent), model_(model), index_(index), links_(std::move(links)) {
    // model_ is held by reference, so the model must outlive the editor; index_ stays fixed for
    // the editor's whole life.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    // 1. Alarm tone or radio.
    auto* sourceRow = new QWidget(this);
    QHBoxLayout* source = labelledRow(sourceRow, tr("Wecken mit"));
    auto* segments = new QWidget(sourceRow);
    segments->setAccessibleName(tr("Wecken mit"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(2);
    tone_ = new ThemedButton(tr("Alarmton"), segments);
    sonvela_ = new ThemedButton(QStringLiteral("Sonvela"), segments);
    auto* group = new QButtonGroup(this);
    // The button group makes the two buttons exclusive. They write on clicked, which refresh's
    // setChecked does not emit, so redrawing never writes back.
    for (ThemedButton* b : {tone_, sonvela_}) {
        b->setCheckable(true);
        b->setNaturalSize(true);
        group->addButton(b);
        segmentRow->addWidget(b);
    }
    // The buttons only write the model; their checked and accent states come back through refresh.
    connect(tone_, &QAbstractButton::clicked, this, [this] { editAlarm([](AlarmSettings& a) { a.wakeWithRadio = false; }); });
    connect(sonvela_, &QAbstractButton::clicked, this, [this] { editAlarm([](AlarmSettings& a) { a.wakeWithRadio = true; }); });
    source->addWidget(segments);
    source->addStretch(1);
    stack->addWidget(sourceRow);

    // 2. Fade-in, also used by the alarm tone.
    auto* fadeRow = new QWidget(this);
    QHBoxLayout* fade = labelledRow(fadeRow, tr("Sanft"));
    fade_ = new QComboBox(fadeRow);
    fitToEntries(fade_, false);
    fade_->setAccessibleName(tr("Sanft aufwachen"));
    fade_->setToolTip(tr("Sanft aufwachen: Der Ton beginnt leise und wird in dieser Zeit bis zur eingestellten "
                         "Lautstärke lauter."));
    // activated fires only on user choices, never on refresh's setCurrentIndex. The row index maps
    // through shownFades_, which refresh rebuilds together with the items; the bounds check drops
    // any index outside that list.
    connect(fade_, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || std::size_t(i) >= shownFades_.size()) return;
        const qint64 seconds = shownFades_[std::size_t(i)];
        editAlarm([seconds](AlarmSettings& a) { a.setFadeSeconds(seconds); });
    });
    fade->addWidget(fade_);
    fade->addStretch(1);
    stack->addWidget(fadeRow);

    // 3. The radio rows.
    radioRows_ = new QWidget(this);
    auto* radio = new QVBoxLayout(radioRows_);
    radio->setContentsMargins(0, 2, 0, 0);
    radio->setSpacing(8);  // the stack's 6 plus 2 above each row
    stack->addWidget(radioRows_);

    auto* modeRow = new QWidget(radioRows_);
    QHBoxLayout* mode = labelledRow(modeRow, tr("Sender"));
    mode_ = new QComboBox(modeRow);
    fitToEntries(mode_, false);
    mode_->setAccessibleName(tr("Sender"));
    // Each item's data holds the mode enum as an int, so refresh selects by findData rather than
    // by position.
    mode_->addItem(tr("Zufälliger Favorit"), int(AlarmSettings::RadioMode::randomFavorite));
    mode_->addItem(tr("Bestimmter Sender"), int(AlarmSettings::RadioMode::station));
    mode_->addItem(tr("Zuletzt gehörter Sender"), int(AlarmSettings::RadioMode::lastPlayed));
    connect(mode_, &QComboBox::activated, this, [this](int i) {
        const auto chosen = AlarmSettings::RadioMode(mode_->itemData(i).toInt());
        editAlarm([chosen](AlarmSettings& a) { a.radioMode = chosen; });
    });
    mode->addWidget(mode_);
    mode->addStretch(1);
    radio->addWidget(modeRow);

    randomCaption_ = new Caption(tr("Jeden Tag ein anderer Favorit aus Sonvela."), radioRows_);
    // Indented by the label column so the caption lines up with the fields above.
    randomCaption_->setContentsMargins(kLabelWidth, 0, 0, 0);
    radio->addWidget(randomCaption_);

    stationRow_ = new QWidget(radioRows_);
    auto* stationText = new QWidget(stationRow_);
    auto* station = new QHBoxLayout(stationText);
    station->setContentsMargins(0, 0, 0, 0);
    station->setSpacing(8);
    station->addWidget(new SymbolView(QStringLiteral("radio"), 16, stationText));
    station_ = new ElidedText(stationText);
    station->addWidget(station_, 1);
    search_ = new ThemedButton(tr("Suchen …"), stationRow_);
    search_->setNaturalSize(true);
    connect(search_, &QAbstractButton::clicked, this, &RadioWakeEditor::openPicker);
    // In a narrow card "Suchen …" goes under the station rather than cut it.
    auto* stationLayout = new ReflowLayout(stationText, search_, 12, stationRow_);
    stationLayout->setContentsMargins(kLabelWidth, 0, 0, 0);
    radio->addWidget(stationRow_);

    auto* volumeRow = new QWidget(radioRows_);
    QHBoxLayout* volume = labelledRow(volumeRow, tr("Lautstärke"));
    volume_ = new QSlider(Qt::Horizontal, volumeRow);
    // The range 1…100 matches volumeFromSlider's clamp, so a slider value is stored unchanged.
    volume_->setRange(1, 100);
    volume_->setSingleStep(1);
    volume_->setPageStep(10);
    volume_->setAccessibleName(tr("Lautstärke in Sonvela"));
    // valueChanged also fires while dragging and on key steps, so every step writes the model;
    // refresh blocks this signal when it moves the slider itself.
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        const qint64 stored = volumeFromSlider(value);
        editAlarm([stored](AlarmSettings& a) { a.radioVolume = stored; });
    });
    volume->addWidget(volume_, 1);
    volumeLabel_ = new ThemedLabel({}, 13, QFont::Normal, ThemedLabel::Tone::foreground, volumeRow);
    // A fixed width keeps the slider from shifting when the label changes from "9 %" to "100 %".
    volumeLabel_->setFixedWidth(44);
    volumeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    volume->addWidget(volumeLabel_);
    radio->addWidget(volumeRow);

    auto* linkRow = new QWidget(radioRows_);
    auto* link = new QHBoxLayout(linkRow);
    link->setContentsMargins(0, 2, 0, 0);
    link->setSpacing(8);
    paste_ = new ThemedButton(tr("Weck-Link einfügen"), linkRow);
    paste_->setToolTip(tr("Einen Weck-Link aus Sonvela (Favoriten ⋯ → Weck-Links) aus der Zwischenablage übernehmen."));
    connect(paste_, &QAbstractButton::clicked, this, &RadioWakeEditor::pasteWakeLink);
    test_ = new ThemedButton(tr("▶  Testen"), linkRow);
    test_->setToolTip(tr("Jetzt in Sonvela abspielen – mit Einblenden und Lautstärke"));
    connect(test_, &QAbstractButton::clicked, this, &RadioWakeEditor::testPlay);
    link->addWidget(paste_);
    link->addWidget(test_);
    radio->addWidget(linkRow);

    linkCaption_ = new Caption({}, radioRows_);
    radio->addWidget(linkCaption_);

    missingRow_ = new QWidget(radioRows_);
    auto* missing = new QHBoxLayout(missingRow_);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(4);
    missing->addWidget(new WarningText(tr("Sonvela ist auf diesem Computer nicht installiert – es klingelt der Alarmton."),
                                       missingRow_),
                       1);
    downloadLink_ = new TextLink(tr("Laden"), Sonvela::webPageURL(), 12);
    missing->addWidget(paddedTop(downloadLink_, 4, Qt::AlignLeft), 0, Qt::AlignTop);
    radio->addWidget(missingRow_);

    warning_ = new WarningText(std::nullopt, radioRows_);
    radio->addWidget(warning_);
    silenceCaption_ = new Caption(
        tr("Bleibt Sonvela %1\u00A0Sekunden lang stumm (z. B. ohne Internet), klingelt der Alarmton unten.")
            .arg(kSilenceSeconds),
        radioRows_);
    radio->addWidget(silenceCaption_);

    // Any settings change, from this editor or elsewhere, redraws it; the direct call below sets
    // the first state.
    connect(&model_, &AppModel::settingsChanged, this, &RadioWakeEditor::refresh);
    refresh();
}

RadioWakeEditor::~RadioWakeEditor() {
    // popup_ is a QPointer, so it is null once the popup has closed and deleted itself through
    // WA_DeleteOnClose; only a popup still open is deleted here.
    if (popup_) delete popup_.data();
}

const AlarmSettings& RadioWakeEditor::alarm() const {
    // When index_ is out of range, a shared default-constructed alarm is returned, so refresh
    // shows defaults instead of reading past the vector.
    static const AlarmSettings none;
    const auto& alarms = model_.settings().alarms;
    if (index_ < 0 || std::size_t(index_) >= alarms.size()) return none;
    return alarms[std::size_t(index_)];
}

template <typename Edit>
void RadioWakeEditor::editAlarm(Edit&& edit) {
    // Same bounds check: an edit for an alarm that no longer exists is silently dropped.
    if (index_ < 0 || std::size_t(index_) >= model_.settings().alarms.size()) return;
    model_.editSettings([&](AppSettings& s) { edit(s.alarms[std::size_t(index_)]); });
}

QString RadioWakeEditor::volumeText() const { return tr("%1\u00A0%").arg(alarm().radioVolume); }

StationPicker* RadioWakeEditor::picker() const {
    // Searches the popup's children for the picker; gives null once the popup is gone.
    return popup_ ? popup_->findChild<StationPicker*>() : nullptr;
}

void RadioWakeEditor::refresh() {
    const AlarmSettings& a = alarm();

    tone_->setChecked(!a.wakeWithRadio);
    sonvela_->setChecked(a.wakeWithRadio);
    tone_->setAccent(!a.wakeWithRadio);
    sonvela_->setAccent(a.wakeWithRadio);

    // The items are rebuilt only when the list differs, with signals blocked, so clearing the
    // combo writes nothing back.
    const std::vector<qint64> fades = fadeEntries(a.fadeSeconds);
    if (fades != shownFades_) {
        const QSignalBlocker block(fade_);
        fade_->clear();
        for (qint64 seconds : fades) fade_->addItem(fadeLabel(seconds));
        shownFades_ = fades;
    }
    // The stored value is always found, because fadeEntries puts it in the list whenever it is
    // missing.
    const auto shownFade = std::find(shownFades_.begin(), shownFades_.end(), a.fadeSeconds);
    {
        const QSignalBlocker block(fade_);
        fade_->setCurrentIndex(int(shownFade - shownFades_.begin()));
    }

    radioRows_->setVisible(a.wakeWithRadio);
    {
        const QSignalBlocker block(mode_);
        // Selects by the stored enum value; a value with no item gives -1, which clears the
        // selection.
        mode_->setCurrentIndex(mode_->findData(int(a.radioMode)));
    }
    randomCaption_->setVisible(a.radioMode == AlarmSettings::RadioMode::randomFavorite);
    stationRow_->setVisible(a.radioMode == AlarmSettings::RadioMode::station);
    // The name is preferred over the UUID. With neither, a fixed placeholder is set as whole so it
    // is never elided.
    if (a.radioStationName) {
        station_->setText(*a.radioStationName);
    } else if (a.radioStationUUID) {
        station_->setText(*a.radioStationUUID);
    } else {
        station_->setText(tr("Kein Sender gewählt"), true);
    }
    // The secondary colour marks "no station identifier", even when a name is shown.
    station_->setPrimary(a.radioStationUUID.has_value());

    // The slider is moved only when it differs from the stored value; QSlider clamps anything
    // outside 1…100.
    if (volume_->value() != a.radioVolume) {
        const QSignalBlocker block(volume_);
        volume_->setValue(int(a.radioVolume));
    }
    volumeLabel_->setText(volumeText());

    test_->setEnabled(a.usesRadio());
    // The paste message stays until the next paste, because only pasteWakeLink changes
    // linkMessage_.
    linkCaption_->setText(linkMessage_.value_or(QString()));
    linkCaption_->setVisible(linkMessage_.has_value());

    // The installed answer is cached by the radio link, so asking on every
    // refresh costs no desktop lookup.
    notice_ = noticeFor(a, Sonvela::isInstalled(), testFailed_);
    // The missing-program row, the warning and the silence caption each match one notice, so only
    // one is visible at a time.
    missingRow_->setVisible(notice_ == Notice::notInstalled);
    switch (notice_) {
        case Notice::chooseStation: warning_->setWarning(tr("Bitte einen Sender wählen – sonst klingelt der Alarmton.")); break;
        case Notice::testFailed: warning_->setWarning(tr("Sonvela konnte nicht gestartet werden.")); break;
        default: warning_->setWarning(std::nullopt); break;
    }
    silenceCaption_->setVisible(notice_ == Notice::silence);
}

void RadioWakeEditor::openPicker() {
    // Any open picker is closed first, so at most one exists.
    closePicker();
    auto* popup = new PopupPanel(search_);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // Choosing a station calls pickStation, which saves it and closes this popup.
    auto* picker = new StationPicker([this](const Sonvela::Station& s) { pickStation(s); }, links_.directory, popup);
    layout->addWidget(picker);
    popup->followContentSize();
    // Stored before opening, so picker() and closePicker can reach the popup while it is shown.
    popup_ = popup;
    popup->openBelowAnchor();
    picker->searchField()->setFocus();
}

void RadioWakeEditor::closePicker() {
    if (popup_) popup_->close();
}

void RadioWakeEditor::pickStation(const Sonvela::Station& station) {
    const QString uuid = station.stationuuid;
    // Only the name is trimmed; the UUID is stored exactly as given.
    const QString name = station.name.trimmed();
    // Two separate edits, UUID first, so the model may report a change between them.
    editAlarm([&uuid](AlarmSettings& a) { a.radioStationUUID = uuid; });
    editAlarm([&name](AlarmSettings& a) { a.radioStationName = name; });
    closePicker();
}

void RadioWakeEditor::pasteWakeLink() {
    // A RadioLinks with no clipboard function is treated the same as an empty clipboard.
    std::optional<QString> text = links_.clipboardText ? links_.clipboardText() : std::nullopt;
    std::optional<Sonvela::WakeLink> link;
    // A text longer than kMaxLinkLength is never parsed and gets the same message as text that is
    // not a link.
    if (text && text->size() <= kMaxLinkLength) link = Sonvela::WakeLink::parse(*text);
    if (!link) {
        // Only the message changes here, not the settings, so refresh has to be called directly.
        linkMessage_ = tr("In der Zwischenablage ist kein Weck-Link von Sonvela.");
        refresh();
        return;
    }

    // The radio mode and mode are always set; fade, volume and station change only when the link
    // carries them, and otherwise keep their current values.
    editAlarm([](AlarmSettings& a) { a.wakeWithRadio = true; });
    editAlarm([&](AlarmSettings& a) { a.radioMode = link->mode; });
    if (link->fade) {
        editAlarm([&](AlarmSettings& a) { a.setFadeSeconds(*link->fade); });
    }
    if (link->volume) {
        // A pasted volume is clamped to the slider's range: 0 becomes 1 and 250 becomes 100.
        const qint64 volume = std::clamp<qint64>(*link->volume, 1, 100);
        editAlarm([volume](AlarmSettings& a) { a.radioVolume = volume; });
    }
    linkMessage_ = tr("Weck-Link übernommen.");
    if (link->stationUUID) {
        const QString uuid = *link->stationUUID;
        editAlarm([&uuid](AlarmSettings& a) { a.radioStationUUID = uuid; });
        // The old name is cleared so it is never shown next to the new UUID; refreshStation fills
        // in the right name later.
        editAlarm([](AlarmSettings& a) { a.radioStationName.reset(); });
        refreshStation(uuid);
    }
    // This shows the success message, which is not a settings change.
    refresh();
}

void RadioWakeEditor::refreshStation(const QString& uuid) {
    // Owned by the model, not the editor: a lookup that ends after the page
    // closed still names the station of its alarm.
    AppModel* model = &model_;
    // The index and UUID are copied by value into the callback so it never touches the editor,
    // which may be gone by then.
    const int index = index_;
    Sonvela::StationRequest* request = Sonvela::station(uuid, model, links_.directory);
    connect(request, &Sonvela::StationRequest::finished, model, [model, index, uuid, request] {
        // deleteLater runs before any early return, so the request is freed on every path.
        request->deleteLater();
        if (request->error()) return;
        const std::optional<Sonvela::Station> found = request->station();
        if (!found) return;
        const auto& alarms = model->settings().alarms;
        if (index < 0 || std::size_t(index) >= alarms.size()) return;
        // The user may have picked or pasted another station meanwhile.
        if (alarms[std::size_t(index)].radioStationUUID != uuid) return;
        const QString name = found->name.trimmed();
        // Writes the name through the model directly, because editAlarm would need the editor.
        model->editSettings([&](AppSettings& s) { s.alarms[std::size_t(index)].radioStationName = name; });
    });
}

void RadioWakeEditor::testPlay() {
    // The test uses a copy of the alarm as it is now. A false result from openWake sets
    // testFailed_, which stays set until the next test; refresh then shows the matching notice.
    const AlarmSettings current = alarm();
    testFailed_ = !Sonvela::openWake(current);
    refresh();
}

}  // namespace corvane
