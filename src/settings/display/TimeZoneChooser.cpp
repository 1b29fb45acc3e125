/*
 * Lets the user pick a clock's time zone. ZoneListModel filters a fixed zone list by a search into
 * rows_, which hold indices into zones_, with -1 standing for the local-time entry.
 * ZoneRowDelegate draws each row with its city, region, UTC offset and a check mark on the current
 * id. ZoneChooserPopup puts a search field over that list and emits picked(id). TimeZoneButton
 * shows the clock's place and offset, creates the chooser on its first open, and stores the picked
 * id in the clock's settings entry. An empty id means local time throughout, and both the chooser
 * and the button recheck offsets at most once a minute on the model's nowChanged tick.
 */
#include "settings/display/TimeZoneChooser.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/TimeZones.h"
#include "settings/kit/Bindings.h"
#include "shell/components/Icons.h"
#include "shell/components/Theme.h"

namespace corvane {

namespace {

// The local entry matches any query that is a substring of these words, so "lok", "system" or
// "time" all show it.
const QString& localSearchWords() {
    static const QString words = QStringLiteral("ortszeit system lokal local time hora local");
    return words;
}

// Translated in the button's context, so the chooser's row and the button share one text.
QString localTitle() { return QCoreApplication::translate("TimeZoneButton", "Ortszeit (System)"); }

// The zone of every listed identifier, looked up when its row is first
// painted and kept: the list never changes during a run.
QTimeZone listedZone(const std::vector<TimeZoneInfo>& zones, int index) {
    // One cache is shared by every list, grows to the longest list, and is filled one index at a
    // time on first use.
    static std::vector<std::optional<QTimeZone>> cache;
    if (cache.size() < zones.size()) cache.resize(zones.size());
    std::optional<QTimeZone>& slot = cache[std::size_t(index)];
    if (!slot) slot = zoneForIdentifier(zones[std::size_t(index)].id);
    return *slot;
}

// Tabs and Unicode space separators (the no-break space among them) count as blanks; line breaks
// do not.
bool isHorizontalBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

}  // namespace

// --- ZoneListModel ----------------------------------------------------------------

ZoneListModel::ZoneListModel(AppModel& model, const std::vector<TimeZoneInfo>& zones, QObject* parent)
    : QAbstractListModel(parent), model_(model), zones_(zones) {
    // Starts as an empty search would leave it: the local entry, then every zone in list order.
    // Three zones give {-1, 0, 1, 2}.
    rows_.reserve(zones_.size() + 1);
    rows_.push_back(-1);
    for (int i = 0; i < int(zones_.size()); ++i) rows_.push_back(i);
}

// Only blanks at the ends are cut; what is inside the query goes on to searchForm unchanged.
QString ZoneListModel::normalizedQuery(const QString& search) {
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && isHorizontalBlank(search[start])) ++start;
    while (end > start && isHorizontalBlank(search[end - 1])) --end;
    return searchForm(search.mid(start, end - start));
}

bool ZoneListModel::localEntryMatches(const QString& query) {
    return query.isEmpty() || localSearchWords().contains(query);
}

void ZoneListModel::setSearch(const QString& search) {
    QString query = normalizedQuery(search);
    // An unchanged query keeps the rows and the view's position; an empty rows_ is still filled
    // in.
    if (query == query_ && !rows_.empty()) return;
    beginResetModel();
    query_ = std::move(query);
    rows_.clear();
    if (localEntryMatches(query_)) rows_.push_back(-1);
    // A zone's whole identifier, its own or an older one, comes first (a TZ
    // value copied from elsewhere, "US/Eastern"); then a place called
    // exactly what was typed, before the zones that only mention it
    // ("Moskau": Moscow before Minsk, which keeps Moscow's time); within
    // each, list order.
    const QString identifier = compactIdentifier(query_);
    std::vector<int> named;
    std::vector<int> mentioned;
    for (int i = 0; i < int(zones_.size()); ++i) {
        const TimeZoneInfo& zone = zones_[std::size_t(i)];
        // An empty query takes every zone in order. Otherwise an identifier match goes directly
        // after the local entry. The else-if chain puts each zone in one bucket only, so no zone
        // is listed twice.
        if (query_.isEmpty() || (!identifier.isEmpty() && zone.identifiers.contains(identifier)))
            rows_.push_back(i);
        else if (zone.names.contains(query_))
            named.push_back(i);
        else if (zone.searchText.contains(query_))
            mentioned.push_back(i);
    }
    // Exact place names come after the identifier matches, and mentions come last, each group in
    // list order.
    rows_.insert(rows_.end(), named.begin(), named.end());
    rows_.insert(rows_.end(), mentioned.begin(), mentioned.end());
    endResetModel();
}

void ZoneListModel::setCurrentID(const QString& id) {
    if (id == currentID_) return;
    currentID_ = id;
    // The whole range is marked changed, so both the old and the new check mark are repainted.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

int ZoneListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// The local entry and any row out of range both give an empty string, which callers treat as local
// time.
QString ZoneListModel::idAt(int row) const {
    if (row < 0 || row >= int(rows_.size())) return {};
    const int i = rows_[std::size_t(row)];
    return i < 0 ? QString() : zones_[std::size_t(i)].id;
}

int ZoneListModel::rowOf(const QString& id) const {
    for (int row = 0; row < int(rows_.size()); ++row) {
        const int i = rows_[std::size_t(row)];
        // An empty id finds the local row. The result is -1 when the search has filtered the
        // wanted row out.
        if (i < 0 ? id.isEmpty() : zones_[std::size_t(i)].id == id) return row;
    }
    return -1;
}

// The local entry, a row out of range and a zone that does not resolve all fall back to the
// system's current zone.
QTimeZone ZoneListModel::zoneAt(int row) const {
    const int i = (row >= 0 && row < int(rows_.size())) ? rows_[std::size_t(row)] : -1;
    if (i >= 0) {
        QTimeZone zone = listedZone(zones_, i);
        if (zone.isValid()) return zone;
    }
    return model_.zones().current();
}

QString ZoneListModel::offsetAt(int row) const { return AppModel::utcOffsetText(model_.now(), zoneAt(row)); }

QVariant ZoneListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const int i = rows_[std::size_t(index.row())];
    switch (role) {
        case IdRole: return idAt(index.row());
        case Qt::DisplayRole:
        case TitleRole: return i < 0 ? localTitle() : zones_[std::size_t(i)].city;
        // For the local entry, the subtitle is the system zone's identifier, which changes when
        // the system's zone changes.
        case SubtitleRole: return i < 0 ? QString::fromUtf8(model_.zones().current().id()) : zones_[std::size_t(i)].region;
        case Qt::AccessibleTextRole:
            // The reader hears the place and its offset, as the row shows them.
            return (i < 0 ? localTitle() : zones_[std::size_t(i)].city) + QStringLiteral(", ") + offsetAt(index.row());
        default: return {};
    }
}

// --- ZoneRowDelegate ----------------------------------------------------------------

namespace {
constexpr double kRowHeight = 36;
constexpr double kRowInset = 8;
constexpr double kCheckSide = 12;
}  // namespace

ZoneRowDelegate::ZoneRowDelegate(ZoneListModel& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

QSize ZoneRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row is the same height, which lets the view use uniform item sizes.
    return {option.rect.width(), int(kRowHeight)};
}

void ZoneRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ThemeColors& theme = themeOf(option.widget);
    const QRectF r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Hover and selection share one fill, so the row Return would choose looks like the one under
    // the pointer.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        p->setPen(Qt::NoPen);
        p->setBrush(theme.controlHover.toQColor());
        p->drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
    }
    const QString id = index.data(ZoneListModel::IdRole).toString();
    const bool checked = id == list_.currentID();
    // Laid out from the right. With r.right() at 300, the check mark takes 280 to 292, the offset
    // text (50 wide) ends at 274, and the title and subtitle run from the left inset up to 216.
    double right = r.right() - kRowInset;
    if (checked) {
        icons::draw(*p, u"checkmark", QRectF(right - kCheckSide, r.center().y() - kCheckSide / 2, kCheckSide, kCheckSide),
                    theme.accent.toQColor());
        right -= kCheckSide + 6;
    }
    const QFont small = uiFont(11);
    const QString offset = list_.offsetAt(index.row());
    const QFontMetricsF smallMetrics(small);
    const double offsetWidth = smallMetrics.horizontalAdvance(offset);
    p->setFont(small);
    p->setPen(theme.secondaryForeground.toQColor());
    p->drawText(QRectF(right - offsetWidth, r.top(), offsetWidth + 1, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                offset);
    right -= offsetWidth + 8;

    const QFont titleFont = uiFont(13);
    const QFontMetricsF titleMetrics(titleFont);
    // A row too narrow for the text gets width 0, not a negative one, so both lines are elided to
    // nothing.
    const double textWidth = std::max(0.0, right - (r.left() + kRowInset));
    const double blockHeight = titleMetrics.height() + smallMetrics.height();
    // Title and subtitle form one block that is centred vertically in the 36-pixel row.
    const double top = r.top() + (r.height() - blockHeight) / 2;
    p->setFont(titleFont);
    p->setPen(theme.foreground.toQColor());
    p->drawText(QRectF(r.left() + kRowInset, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(index.data(ZoneListModel::TitleRole).toString(), Qt::ElideRight, textWidth));
    p->setFont(small);
    p->setPen(theme.secondaryForeground.toQColor());
    p->drawText(QRectF(r.left() + kRowInset, top + titleMetrics.height(), textWidth, smallMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                smallMetrics.elidedText(index.data(ZoneListModel::SubtitleRole).toString(), Qt::ElideRight, textWidth));
    p->restore();
}

// --- ZoneChooserPopup ---------------------------------------------------------------

namespace {

// Reached from the keyboard, the list shows which row Return would choose:
// the clock's own zone when the search shows it, else the first match. Qt
// alone would make the first row current without marking it, and Return
// would then choose a zone the user never saw chosen. Each time the user
// tabs in, the arrow keys start from there, not from a row left marked on
// an earlier visit.
class ZoneListView : public QListView {
public:
    ZoneListView(ZoneListModel& list, QWidget* parent) : QListView(parent), list_(list) {}

protected:
    void focusInEvent(QFocusEvent* event) override {
        QListView::focusInEvent(event);
        // A press chooses the row under the pointer itself.
        if (event->reason() == Qt::MouseFocusReason) return;
        const bool tabbedIn = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        // The focus back after the pop-up was away (its window deactivated):
        // the row the user went to stays.
        if (!tabbedIn && selectionModel()->isSelected(currentIndex())) return;
        // The clock's own row if the search shows it, else the first row.
        const int own = list_.rowOf(list_.currentID());
        const QModelIndex row = list_.index(own >= 0 ? own : 0);
        // With no rows left, nothing stays marked, and Return chooses nothing.
        if (!row.isValid()) {
            selectionModel()->clear();
            return;
        }
        // Made current and selected together, so the activated handler's isSelected check lets
        // Return through.
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        scrollTo(row, PositionAtCenter);
    }

private:
    ZoneListModel& list_;
};

}  // namespace

ZoneChooserPopup::ZoneChooserPopup(AppModel& model, QWidget* anchor) : PopupPanel(anchor), model_(model) {
    setFixedSize(kWidth, kHeight);
    setWindowTitle(tr("Zeitzone wählen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Stadt oder Region suchen …"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    list_ = new ZoneListModel(model_, AppModel::timeZoneList(), this);
    view_ = new ZoneListView(*list_, this);
    view_->setModel(list_);
    // The delegate reads the current id and the offsets from the list model; the view owns it.
    view_->setItemDelegate(new ZoneRowDelegate(*list_, view_));
    view_->setUniformItemSizes(true);
    view_->setMouseTracking(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    layout->addWidget(view_, 1);

    // Every keystroke filters the list again.
    connect(search_, &QLineEdit::textChanged, list_, &ZoneListModel::setSearch);
    // A click anywhere on a row chooses it; so do Return and Enter in the
    // list, but only on a row shown as chosen: with none marked they choose
    // nothing and the chooser stays open.
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { Q_EMIT picked(list_->idAt(index.row())); });
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (!index.isValid() || !view_->selectionModel()->isSelected(index)) return;
        Q_EMIT picked(list_->idAt(index.row()));
    });
    connect(&model_, &AppModel::nowChanged, this, &ZoneChooserPopup::follow);
    // The local entry names the system's zone and gives its offset.
    connect(&model_, &AppModel::localZoneChanged, view_->viewport(), qOverload<>(&QWidget::update));
    // Focus given to the chooser goes to the search field.
    setFocusProxy(search_);
}

void ZoneChooserPopup::follow() {
    // Offsets change only at whole minutes (and rarely at that); a hidden
    // chooser paints nothing.
    if (!isVisible()) return;
    // The whole minute since the epoch; the viewport repaints only when it changes.
    const qint64 minute = model_.now().toMSecsSinceEpoch() / 60'000;
    if (minute == shownMinute_) return;
    shownMinute_ = minute;
    view_->viewport()->update();
}

// --- TimeZoneButton -------------------------------------------------------------------

namespace {
constexpr double kLabelGap = 6;
constexpr double kChevron = 9;
constexpr double kInset = 8;
}  // namespace

TimeZoneButton::TimeZoneButton(AppModel& model, const QString& clockID, QWidget* parent)
    : ThemedButton(QString(), parent), model_(model), clockID_(clockID), zone_(model.zones().current()) {
    setNaturalSize(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &TimeZoneButton::open);
    connect(&model_, &AppModel::nowChanged, this, &TimeZoneButton::follow);
    connect(&model_, &AppModel::localZoneChanged, this, &TimeZoneButton::followSystemZone);
    setTimeZoneID(QString());
}

QString TimeZoneButton::placeName(const QString& zoneID) {
    return zoneID.isEmpty() ? localTitle() : zoneCityName(zoneID);
}

void TimeZoneButton::setTimeZoneID(const QString& id) {
    // A null zoneID_ marks the first call, which shows the zone even when the id equals the stored
    // one.
    const bool first = zoneID_.isNull();
    if (!first && id == zoneID_) return;
    // A null id is stored as "", which keeps zoneID_ non-null, so only the very first call is
    // treated as the first.
    zoneID_ = id.isNull() ? QStringLiteral("") : id;
    if (popup_) popup_->list().setCurrentID(zoneID_);
    showZone(model_.clockZone(zoneID_));
}

void TimeZoneButton::followSystemZone() {
    // The place of a local clock stays "Ortszeit (System)"; its offset moves.
    const QTimeZone zone = model_.clockZone(zoneID_);
    // Only a zone that really changed resets the minute and the offset and emits a change.
    if (zone != zone_) showZone(zone);
}

void TimeZoneButton::showZone(const QTimeZone& zone) {
    zone_ = zone;
    // The lowest minute value cannot match any real minute, so the next follow() checks the offset
    // again.
    shownMinute_ = std::numeric_limits<qint64>::min();
    showOffset(utcOffsetSecs(zone_, model_.now().toMSecsSinceEpoch()));
}

void TimeZoneButton::showOffset(int offset) {
    shownOffset_ = offset;
    setAccessibleName(placeName(zoneID_) + QStringLiteral(", ") + offsetText());
    refreshTip();
    updateGeometry();
    update();
    // The button's natural width may have changed with the new offset text; listeners can align a
    // column of buttons through setColumn.
    Q_EMIT widthsChanged();
}

int TimeZoneButton::naturalWidth() const {
    const QFontMetricsF fm(font());
    // Icon (0.8 of the font height), place, offset and chevron with three gaps, plus both insets.
    // A font height of 20, a place 60 wide and an offset 50 wide give 16+6+60+6+50+6+9+16 = 169,
    // raised to kWidth if that is more.
    const double content = fm.height() * 0.8 + kLabelGap + fm.horizontalAdvance(placeName(zoneID_)) + kLabelGap +
                           fm.horizontalAdvance(offsetText()) + kLabelGap + kChevron;
    return std::max(kWidth, int(std::ceil(content + 2 * kInset)));
}

void TimeZoneButton::setColumn(int natural) {
    // The widest natural width in a column, so that buttons stacked in rows can share one width.
    if (natural == columnNatural_) return;
    columnNatural_ = natural;
    updateGeometry();
}

QSize TimeZoneButton::sizeHint() const {
    return {std::max(naturalWidth(), columnNatural_), ThemedButton::sizeHint().height()};
}

// The button is never squeezed below its full label, so its place name is not cut by the layout.
QSize TimeZoneButton::minimumSizeHint() const { return sizeHint(); }

QString TimeZoneButton::offsetText() const { return AppModel::utcOffsetText(model_.now(), zone_); }

void TimeZoneButton::follow() {
    // Zones change their offset on whole minutes at most; the fast tick of
    // the main window costs a comparison.
    const qint64 ms = model_.now().toMSecsSinceEpoch();
    // Rounds toward negative infinity, so times before the epoch also fall into whole minutes. ms
    // = -1 gives (-1-59999)/60000 = -1, where plain division would give 0.
    const qint64 minute = ms >= 0 ? ms / 60'000 : (ms - 59'999) / 60'000;
    if (minute == shownMinute_) return;
    shownMinute_ = minute;
    const int offset = utcOffsetSecs(zone_, ms);
    // The label, accessible name and width are redone only when the offset really moved.
    if (offset != shownOffset_) showOffset(offset);
}

TimeZoneButton::Label TimeZoneButton::label() const {
    const QFontMetricsF fm(font());
    Label l;
    const double icon = fm.height() * 0.8;
    l.offset = offsetText();
    const double offsetWidth = fm.horizontalAdvance(l.offset);
    // Everything but the place name, which is elided to whatever width is left between the insets.
    const double fixed = icon + kLabelGap + kLabelGap + offsetWidth + kLabelGap + kChevron;
    l.place = fm.elidedText(placeName(zoneID_), Qt::ElideRight, std::max(0.0, width() - 2 * kInset - fixed));
    const double placeWidth = fm.horizontalAdvance(l.place);
    // The whole label is centred, but never starts left of the inset, even when the place name was
    // cut.
    double x = std::max(kInset, (width() - fixed - placeWidth) / 2);
    const double cy = height() / 2.0;
    l.icon = QRectF(x, cy - icon / 2, icon, icon);
    x += icon + kLabelGap;
    l.placeRect = QRectF(x, 0, placeWidth, height());
    x += placeWidth + kLabelGap;
    l.offsetRect = QRectF(x, 0, offsetWidth, height());
    x += offsetWidth + kLabelGap;
    l.chevron = QRectF(x, cy - kChevron / 2, kChevron, kChevron);
    return l;
}

void TimeZoneButton::refreshTip() {
    // The whole place for the reader of a cut one; nothing to add otherwise.
    const QString place = placeName(zoneID_);
    setToolTip(label().place == place ? QString() : place);
}

void TimeZoneButton::resizeEvent(QResizeEvent* event) {
    ThemedButton::resizeEvent(event);
    refreshTip();
}

ZoneChooserPopup* TimeZoneButton::popup() {
    if (!popup_) {
        // Parented to the button, so one chooser, with its search, lives as long as the button;
        // setTimeZoneID keeps its check mark current after that.
        popup_ = new ZoneChooserPopup(model_, this);
        popup_->list().setCurrentID(zoneID_);
        connect(popup_, &ZoneChooserPopup::picked, this, &TimeZoneButton::pickZone);
    }
    return popup_;
}

void TimeZoneButton::open() {
    ZoneChooserPopup* chooser = popup();
    chooser->searchField()->clear();
    chooser->list().setSearch(QString());
    // Nothing of the last visit is marked (an empty search keeps the rows).
    chooser->listView()->selectionModel()->clear();
    chooser->listView()->scrollToTop();
    chooser->openBelowAnchor();
    // The search field gets the keyboard each time the chooser opens.
    chooser->searchField()->setFocus(Qt::PopupFocusReason);
}

void TimeZoneButton::pickZone(const QString& id) {
    model_.editSettings([&](AppSettings& next) {
        // Changes only the clock with this button's id. The loop stops at the first match, and if
        // no clock matches, the settings stay as they were.
        for (ClockEntry& clock : next.clocks) {
            if (clock.id != clockID_) continue;
            clock.timeZoneID = id;
            break;
        }
    });
    // Hiding emits the panel's closed signal and closes any window it opened.
    if (popup_) popup_->hide();
}

void TimeZoneButton::paintEvent(QPaintEvent* event) {
    // The frame and fill of the themed button, then our own label.
    ThemedButton::paintEvent(event);
    const Look look = this->look();
    const ThemeColors& theme = themeOf(this);
    const Label l = label();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    // A local clock shows the location symbol and any other clock the globe, both in the button's
    // text colour.
    icons::draw(p, zoneID_.isEmpty() ? u"location.fill" : u"globe", l.icon, look.text);
    p.setFont(font());
    p.setPen(look.text);
    p.drawText(l.placeRect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, l.place);
    p.setPen(theme.secondaryForeground.toQColor());
    p.drawText(l.offsetRect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, l.offset);
    icons::draw(p, u"chevron.down", l.chevron, look.text);
}

}  // namespace corvane
