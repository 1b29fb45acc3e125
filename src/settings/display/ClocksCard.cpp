#include "settings/display/ClocksCard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "appmodel/AppModel.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/DialPreview.h"
#include "settings/display/RowStack.h"
#include "settings/display/TimeZoneChooser.h"
#include "settings/kit/Bindings.h"
#include "settings/kit/FittedLineEdit.h"
#include "shell/components/IconButton.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"

namespace corvane {

namespace {
constexpr double kFadedOpacity = 0.3;

int widestDigit(const QFontMetrics& fm) {
    int widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

// Room for any "HH:mm:ss" and no more: in a narrow window every point the
// row's fixed parts leave goes to the label field.
int timeWidth(const QFontMetrics& fm) { return 6 * widestDigit(fm) + 2 * fm.horizontalAdvance(QLatin1Char(':')) + 2; }
// Room for the highest number, "24.".
int numberWidth(const QFontMetrics& fm) { return 2 * widestDigit(fm) + fm.horizontalAdvance(QLatin1Char('.')) + 1; }
}  // namespace

// --- RowTime ------------------------------------------------------------------------

RowTime::RowTime(AppModel& model, QWidget* parent) : QWidget(parent), seconds_(model) {
    setFont(uiFont(13));
    setFixedWidth(timeWidth(fontMetrics()));
    connect(&model, &AppModel::nowChanged, this, &RowTime::follow);
    connect(&model, &AppModel::localZoneChanged, this, [this] {
        if (seconds_.followSystemZone()) follow();
    });
    follow();
}

QSize RowTime::sizeHint() const { return {timeWidth(fontMetrics()), fontMetrics().height()}; }

void RowTime::setZoneID(const QString& timeZoneID) {
    if (seconds_.setZoneID(timeZoneID)) follow();
}

void RowTime::follow() {
    const std::optional<DialTime> t = seconds_.advance();
    if (!t) return;
    text_ = QString::asprintf("%02d:%02d:%02d", t->hour, t->minute, t->second);
    update();
}

bool RowTime::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

void RowTime::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(themeOf(this).secondaryForeground.toQColor());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text_);
}

// --- ClockRow ------------------------------------------------------------------------

ClockRow::ClockRow(AppModel& model, const ClockEntry& clock, QWidget* parent)
    : QWidget(parent), model_(model), clockID_(clock.id) {
    // The number itself belongs to the card, so it stays put while the row
    // glides to another position; the row keeps its place free.
    numberWidth_ = numberWidth(QFontMetrics(uiFont(13)));

    design_ = new ClockDesignButton(model_, clock, 0, this);
    zone_ = new TimeZoneButton(model_, clock.id, this);

    label_ = new FittedLineEdit(this);
    label_->setPlaceholderText(tr("Bezeichnung (optional)"));
    label_->setToolTip(label_->placeholderText());
    label_->setAccessibleName(tr("Bezeichnung"));
    // Every keystroke goes to the model; Return and leaving the field add
    // nothing.
    bindLimitedText(label_, kMaxLabel, [this](const QString& text) { setLabel(text); });

    time_ = new RowTime(model_, this);

    up_ = new IconButton(QStringLiteral("chevron.up"), tr("Nach vorne"), 26, this);
    down_ = new IconButton(QStringLiteral("chevron.down"), tr("Nach hinten"), 26, this);
    remove_ = new IconButton(QStringLiteral("minus.circle"), tr("Uhr entfernen"), 26, this);
    remove_->setDestructive(true);
    for (IconButton* b : {up_, down_, remove_}) b->setDisabledOpacity(kFadedOpacity);
    connect(up_, &QAbstractButton::clicked, this, [this] { model_.moveClock(clockID_, -1); });
    connect(down_, &QAbstractButton::clicked, this, [this] { model_.moveClock(clockID_, +1); });
    connect(remove_, &QAbstractButton::clicked, this, [this] { model_.removeClock(clockID_); });
}

// --- The row's layout ---------------------------------------------------------------
//
// One line: number, design button, zone button, label field, time, and the
// three icon buttons at the trailing edge, 8 apart. The label field takes
// what the others leave, up to 170. Where that would shrink its placeholder
// below a size one reads at a glance (a narrow window, a long place and
// offset such as "Ortszeit (System) UTC+5:45"), the field goes onto a line of
// its own under the zone button, and the zone button and time keep theirs.

namespace {
constexpr int kGap = 8;
constexpr int kLineGap = 6;
constexpr int kMaxLabelWidth = 170;
// The smallest share of its size the placeholder may shrink to in one line.
constexpr double kReadableScale = 0.8;
}  // namespace

int ClockRow::partsWidth() const {
    return numberWidth_ + design_->width() + zone_->sizeHint().width() + time_->width() +
           up_->sizeHint().width() + down_->sizeHint().width() + remove_->sizeHint().width();
}

int ClockRow::labelWidthInOneLine(int width) const {
    return std::min(kMaxLabelWidth, width - partsWidth() - 7 * kGap);
}

bool ClockRow::wrapsAt(int width) const {
    return !label_->placeholderFits(labelWidthInOneLine(width), kReadableScale);
}

int ClockRow::lineHeight() const {
    return std::max({design_->height(), zone_->sizeHint().height(), time_->sizeHint().height(),
                     up_->sizeHint().height(), wrapped_ ? 0 : label_->sizeHint().height()});
}

QSize ClockRow::sizeHint() const {
    const int oneLine = partsWidth() + kMaxLabelWidth + 7 * kGap;
    const int height = wrapped_ ? lineHeight() + kLineGap + label_->sizeHint().height() : lineHeight();
    return {oneLine, height};
}

QSize ClockRow::minimumSizeHint() const {
    // With the field under it, the first line needs no more than its parts.
    return {partsWidth() + 6 * kGap, sizeHint().height()};
}

bool ClockRow::event(QEvent* event) {
    // A part asks for another size (the zone column widened): laid out anew.
    if (event->type() == QEvent::LayoutRequest) arrange();
    return QWidget::event(event);
}

void ClockRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void ClockRow::arrange() {
    const bool wrap = wrapsAt(width());
    if (wrap != wrapped_) {
        wrapped_ = wrap;
        updateGeometry();
        Q_EMIT wrappedChanged();
    }
    const int line = lineHeight();
    auto centred = [line](QWidget* w, int x, int width, int height) {
        w->setGeometry(x, (line - height) / 2, width, height);
    };
    int x = numberWidth_ + kGap;
    centred(design_, x, design_->width(), design_->height());
    x += design_->width() + kGap;
    const QSize zone = zone_->sizeHint();
    centred(zone_, x, zone.width(), zone.height());
    const int zoneX = x;
    x += zone.width() + kGap;
    const int fieldHeight = label_->sizeHint().height();
    if (wrapped_) {
        label_->setGeometry(zoneX, line + kLineGap, std::max(1, std::min(kMaxLabelWidth, width() - zoneX)),
                            fieldHeight);
    } else {
        const int field = std::max(1, labelWidthInOneLine(width()));
        centred(label_, x, field, fieldHeight);
        x += field + kGap;
    }
    centred(time_, x, time_->width(), time_->sizeHint().height());
    int right = width();
    for (IconButton* b : {remove_, down_, up_}) {
        const QSize hint = b->sizeHint();
        right -= hint.width();
        centred(b, right, hint.width(), hint.height());
        right -= kGap;
    }
}

void ClockRow::setClock(const ClockEntry& clock, int index, int count) {
    clockID_ = clock.id;
    design_->setClock(clock, index);
    zone_->setTimeZoneID(clock.timeZoneID);
    // Unchanged text is left alone, so the cursor of someone typing stays.
    showText(label_, clock.name);
    time_->setZoneID(clock.timeZoneID);
    up_->setEnabled(index > 0);
    down_->setEnabled(index < count - 1);
    remove_->setEnabled(count > 1);
}

void ClockRow::setZoneColumn(int natural) { zone_->setColumn(natural); }

std::array<QWidget*, 6> ClockRow::focusOrder() const {
    // In reading order: under the zone button, the field comes last.
    if (wrapped_) return {design_, zone_, up_, down_, remove_, label_};
    return {design_, zone_, label_, up_, down_, remove_};
}

void ClockRow::setLabel(const QString& text) {
    const QString cut = leftGraphemes(text, kMaxLabel);
    // Blanks are kept as typed; the clock's title trims them when shown.
    if (cut != text) showText(label_, cut);
    model_.editSettings([&](AppSettings& next) {
        for (ClockEntry& clock : next.clocks) {
            if (clock.id != clockID_) continue;
            clock.name = cut;
            break;
        }
    });
}

// --- ClocksCard -----------------------------------------------------------------------

ClocksCard::ClocksCard(AppModel& model, QWidget* parent) : Card(QMargins(14, 12, 14, 12), parent), model_(model) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 8);
    header->addWidget(new SectionTitle(tr("Uhren & Zeitzonen"), this));
    header->addStretch(1);
    add_ = new ThemedButton(tr("Uhr hinzufügen"), this);
    add_->setSymbol(QStringLiteral("plus"));
    add_->setAccent(true);
    add_->setNaturalSize(true);
    connect(add_, &QAbstractButton::clicked, this, [this] { model_.addClockInSettings(); });
    header->addWidget(add_, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(header);

    rows_ = new RowStack(6, this);
    // A row's number stands beside its first line.
    rows_->setMarkerHeight([](const QWidget* row) { return static_cast<const ClockRow*>(row)->lineHeight(); });
    contentLayout()->addWidget(rows_);

    auto* caption = new Caption(tr("Bis zu %1 Uhren mit eigener Zeitzone und eigenem Design (Zifferblatt-Knopf "
                                   "links). Je nach Fensterform ordnen sie sich automatisch neben- oder "
                                   "untereinander an.")
                                    .arg(AppModel::kMaxClocks),
                                this);
    caption->setContentsMargins(0, 8, 0, 0);
    contentLayout()->addWidget(caption);

    connect(&model_, &AppModel::settingsChanged, this, &ClocksCard::refresh);
    // The previews show the images once the model has loaded them.
    connect(&model_, &AppModel::dialImageChanged, this, &ClocksCard::refresh);
    connect(&model_, &AppModel::clockImagesChanged, this, &ClocksCard::refresh);
    refresh();
}

int ClocksCard::rowCount() const { return rows_->count(); }

ClockRow* ClocksCard::row(int index) const { return static_cast<ClockRow*>(rows_->at(index)); }

ThemedLabel* ClocksCard::number(int index) const {
    return index >= 0 && index < int(numbers_.size()) ? numbers_[std::size_t(index)] : nullptr;
}

ClockRow* ClocksCard::rowFor(const QString& clockID) const {
    const auto it = byID_.find(clockID);
    return it == byID_.end() ? nullptr : it->second;
}

void ClocksCard::refresh() {
    const std::vector<ClockEntry>& clocks = model_.settings().clocks;
    const int n = int(clocks.size());
    add_->setEnabled(n < AppModel::kMaxClocks);

    // Where the focus sits when its row leaves: the same control of the row
    // that takes the place, so the keyboard user goes on from there.
    QWidget* focus = QApplication::focusWidget();
    int focusRow = -1;
    int focusControl = -1;
    for (auto it = byID_.begin(); it != byID_.end();) {
        const QString& id = it->first;
        const bool kept = std::any_of(clocks.begin(), clocks.end(), [&](const ClockEntry& c) { return c.id == id; });
        if (kept) {
            ++it;
            continue;
        }
        const std::array<QWidget*, 6> controls = it->second->focusOrder();
        const auto held = std::find(controls.begin(), controls.end(), focus);
        if (held != controls.end()) {
            focusRow = rows_->indexOf(it->second);
            focusControl = int(held - controls.begin());
        }
        it = byID_.erase(it);  // the stack fades the row out and deletes it
    }
    std::vector<QWidget*> order;
    order.reserve(clocks.size());
    for (int i = 0; i < n; ++i) {
        const ClockEntry& clock = clocks[std::size_t(i)];
        ClockRow*& slot = byID_[clock.id];
        if (!slot) {
            slot = new ClockRow(model_, clock, rows_);
            connect(slot->zoneButton(), &TimeZoneButton::widthsChanged, this, &ClocksCard::alignZoneButtons);
            // Taller or shorter, the rows below make room; Tab goes on in
            // the new reading order.
            connect(slot, &ClockRow::wrappedChanged, rows_, &RowStack::rowHeightChanged);
            connect(slot, &ClockRow::wrappedChanged, this, &ClocksCard::chainFocus);
        }
        slot->setClock(clock, i, n);
        order.push_back(slot);
    }
    bool same = order.size() == std::size_t(rows_->count());
    for (int i = 0; same && i < n; ++i) same = rows_->at(i) == order[std::size_t(i)];
    if (same) return;
    while (int(numbers_.size()) > n) {
        delete numbers_.back();
        numbers_.pop_back();
    }
    while (int(numbers_.size()) < n) {
        auto* number = new ThemedLabel(tr("%1.").arg(numbers_.size() + 1), 13, QFont::Normal,
                                       ThemedLabel::Tone::secondary, rows_);
        number->setFixedWidth(numberWidth(number->fontMetrics()));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->show();
        numbers_.push_back(number);
    }
    // Moved within the stack, a row keeps its focus and whatever is open in it.
    rows_->setRows(order);
    rows_->setMarkers({numbers_.begin(), numbers_.end()});
    chainFocus();
    if (focusRow >= 0 && n > 0) {
        const std::array<QWidget*, 6> controls = row(std::min(focusRow, n - 1))->focusOrder();
        // The same button may be off there (remove at one clock): the nearest
        // control before it that is on.
        for (int k = focusControl; k >= 0; --k) {
            if (!controls[std::size_t(k)]->isEnabled()) continue;
            controls[std::size_t(k)]->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void ClocksCard::chainFocus() {
    // Tab follows the rows as they stand: a new row is created last and a
    // moved one keeps its old place in the window's chain otherwise.
    QWidget* previous = add_;
    for (int i = 0; i < rowCount(); ++i) {
        for (QWidget* w : row(i)->focusOrder()) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    alignZoneButtons();
}

void ClocksCard::alignZoneButtons() {
    // One column: every zone button as wide as the widest needs.
    int natural = 0;
    for (const auto& [id, row] : byID_) natural = std::max(natural, row->zoneButton()->naturalWidth());
    for (const auto& [id, row] : byID_) row->setZoneColumn(natural);
}

}  // namespace corvane
