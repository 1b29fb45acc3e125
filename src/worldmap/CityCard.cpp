/*
 * The card shown for a city on the world map: its name, country and population, its local time
 * with a sun or moon symbol and day-phase word, the date and zone line, a note when the city is
 * already a clock, and a split button that adds it as a clock or opens a menu to replace or remove
 * clocks. The model drives it: nowChanged runs refreshTime, which recomputes the phase on every
 * call but reformats texts only when the minute changes, and settingsChanged and localZoneChanged
 * run refreshClocks. The menu is rebuilt each time it is about to show. The panel and its shadow
 * are painted once into a cached pixmap per size and theme, and pointer events over the shadow
 * margin are ignored so they pass on to the parent.
 */
#include "worldmap/CityCard.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.h"
#include "model/MenuStyle.h"
#include "shell/components/Icons.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"
#include "worldmap/SunMoon.h"
#include "worldmap/SymbolImage.h"
#include "worldmap/SystemColors.h"

namespace corvane {

namespace {
// Degrees-to-radians factor (π/180); sunAltitude multiplies by it before sin and cos and divides
// by it after asin.
constexpr double kDeg = 0.017453292519943295;
// Corner radius of the panel; the shadow layers use it plus their growth.
constexpr int kRadius = 12;
// Inner padding between the panel's edge and its content, added to the shadow margin.
constexpr int kPadding = 12;
// Smallest panel width: the layout's strut is this minus both paddings, and panelSize clamps to it
// as well.
constexpr int kMinWidth = 230;
// Marks the menu entry that removes a clock.
constexpr char kDestructiveProperty[] = "corvaneDestructive";

// The display locale's pattern for a short weekday, day and month. It does
// not depend on the zone, so the model's per-zone formatters can serve it
// and moving between cities builds no formatter.
const QString& datePattern() {
    // Built once on first use, from a UTC formatter, and only its pattern is kept; refreshTime
    // hands it to the model's per-zone formatting.
    static const QString pattern = makeDateFormatter(u"EEdMMM", QTimeZone::utc()).pattern();
    return pattern;
}

// Generic zone names, looked up once per zone for the life of the program.
const QString& zoneName(const QTimeZone& zone) {
    // Cache keyed by the zone's identifier; a zone without a generic name is stored under its own
    // identifier as the name, so the zone line is never left without one.
    static QHash<QByteArray, QString> names;
    auto it = names.constFind(zone.id());
    if (it == names.constEnd()) {
        QString name = timeZoneGenericName(QString::fromUtf8(zone.id()));
        if (name.isEmpty()) name = QString::fromUtf8(zone.id());
        it = names.insert(zone.id(), name);
    }
    return it.value();
}

// The card's menu. Its colours come from the application's palette; only a
// destructive entry's text is drawn in the theme's red. Its separator is the
// program's menus' own, seen on a dark palette too.
class CardMenu : public QMenu {
public:
    explicit CardMenu(QWidget* parent) : QMenu(parent) {
        // setStyle() leaves the style to its caller; the menu owns it here.
        auto* style = new MenuStyle;
        style->setParent(this);
        setStyle(style);
    }

protected:
    // The base call fills the option from the menu's palette; only an action carrying the
    // destructive property gets its three text roles replaced by the red for the current light or
    // dark theme.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        if (!action || !action->property(kDestructiveProperty).toBool()) return;
        const QColor red = systemColors::red(themeOf(this).isDark);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            option->palette.setColor(role, red);
    }
};

// Renders the symbol into a transparent 32×32 pixmap with a 2-pixel inset; the painter is ended
// before the pixmap becomes an icon.
QIcon symbolIcon(const QString& symbol, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    icons::draw(p, symbol, QRectF(2, 2, 28, 28), color);
    p.end();
    return QIcon(pixmap);
}
}  // namespace

// Altitude in degrees: above 0 is day, above -6 down to 0 inclusive is twilight, -6 or below is
// night. For example -3 gives twilight, and exactly -6 gives night because the test is strict.
DayPhase dayPhase(double altitude) {
    if (altitude > 0) return DayPhase::day;
    if (altitude > -6) return DayPhase::twilight;
    return DayPhase::night;
}

// Night leaves the switch by break, so the final return also covers any value outside the three
// phases; dayPhaseSymbol and dayPhaseColor follow the same shape.
QString dayPhaseWord(DayPhase phase) {
    switch (phase) {
        case DayPhase::day: return QObject::tr("Tag");
        case DayPhase::twilight: return QObject::tr("Dämmerung");
        case DayPhase::night: break;
    }
    return QObject::tr("Nacht");
}

QString dayPhaseSymbol(DayPhase phase) {
    switch (phase) {
        case DayPhase::day: return QStringLiteral("sun.max.fill");
        case DayPhase::twilight: return QStringLiteral("sun.haze.fill");
        case DayPhase::night: break;
    }
    return QStringLiteral("moon.stars.fill");
}

QColor dayPhaseColor(DayPhase phase) {
    switch (phase) {
        case DayPhase::day: return systemColors::orange();
        case DayPhase::twilight: return systemColors::pink();
        case DayPhase::night: break;
    }
    return systemColors::indigo();
}

// Spherical law of cosines: sin(altitude) = sin φ·sin δ + cos φ·cos δ·cos(Δλ). The clamp keeps
// rounding just past ±1 out of asin. A city under the subsolar point gives s = 1, so 90°; a city
// on the equator 90° of longitude from an equatorial sun gives s = 0, so 0°, which dayPhase counts
// as twilight.
double sunAltitude(double lat, double lon, double sunLat, double sunLon) {
    const double s = std::sin(lat * kDeg) * std::sin(sunLat * kDeg) +
                     std::cos(lat * kDeg) * std::cos(sunLat * kDeg) * std::cos((lon - sunLon) * kDeg);
    return std::asin(std::clamp(s, -1.0, 1.0)) / kDeg;
}

// --- CardButton ---------------------------------------------------------------------

CardButton::CardButton(QWidget* parent) : QToolButton(parent) {
    // A click on the main part emits clicked and adds the city; only the arrow part opens the
    // menu.
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFont(uiFont(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void CardButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

namespace {
constexpr double kArrowWidth = 22;
}

// Width is 10 left padding, an icon of 0.85 line heights, a 6 gap, the text, 10 more and the arrow
// part. With a line height of 16 and text 60 wide this gives 10+13.6+6+60+10+22 = 121.6, rounded
// up to 122, and the height max(26, 24) = 26.
QSize CardButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const double icon = fm.height() * 0.85;
    const double w = 10 + icon + 6 + fm.horizontalAdvance(text()) + 10 + kArrowWidth;
    return QSize(int(std::ceil(w)), int(std::ceil(std::max(26.0, fm.height() + 8))));
}

void CardButton::paintEvent(QPaintEvent*) {
    const ThemeColors& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button draws everything at reduced opacity rather than in separate colours.
    if (!isEnabled()) p.setOpacity(0.45);
    // The half-pixel inset puts the 1-pixel border on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.control.toQColor();
    // menu() must already be set; CityCard sets it right after creating the button. An open menu
    // keeps the pressed look.
    if (isDown() || menu()->isVisible()) fill = theme.controlHover.toQColor();
    else if (underMouse() && isEnabled()) fill = theme.controlHover.toQColor();
    p.setPen(QPen(theme.border.toQColor(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);

    // The arrow's part is what the style counts as the menu button, so the
    // picture matches where a click opens the menu.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
    // When the style reports no menu part, the split falls back to the fixed arrow width from the
    // right edge.
    const double split = arrow.isValid() ? arrow.left() : width() - kArrowWidth;
    p.setPen(QPen(theme.border.toQColor(), 1));
    p.drawLine(QPointF(split, r.top() + 4), QPointF(split, r.bottom() - 4));

    const QColor ink = theme.foreground.toQColor();
    const QFontMetricsF fm(font());
    const double icon = fm.height() * 0.85;
    const QRectF iconBox(10, (height() - icon) / 2, icon, icon);
    icons::draw(p, symbol_, iconBox, theme.accent.toQColor());
    p.setPen(ink);
    p.setFont(font());
    // The text's box runs from just after the icon to the split line, vertically centred; the
    // chevron is centred in the part to the right of the split.
    p.drawText(QRectF(iconBox.right() + 6, 0, split - iconBox.right() - 6, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    const double side = 9;
    icons::draw(p, QStringLiteral("chevron.down"),
                QRectF(split + (width() - split - side) / 2, (height() - side) / 2, side, side), ink);
}

CardCloseButton::CardCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(tr("Schließen"));
    setAccessibleName(tr("Schließen"));
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
}

void CardCloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = themeOf(this).secondaryForeground.toQColor();
    // A pressed close button dims its icon to 60% alpha instead of changing colour.
    if (isDown()) ink.setAlphaF(0.6f);
    icons::draw(p, QStringLiteral("xmark.circle.fill"), QRectF(rect()), ink);
}

// --- CityCard -----------------------------------------------------------------------

CityCard::CityCard(AppModel& model, const WorldCity& city, bool pinned, std::function<void()> close,
                   QWidget* parent)
    : QWidget(parent),
      model_(model),
      city_(city),
      pinned_(pinned),
      close_(std::move(close)),
      zone_(city.timeZone()) {
    // Mouse tracking makes moves without a pressed button arrive, which mouseMoveEvent needs to
    // report hovering the panel.
    setMouseTracking(true);
    const int m = kShadowMargin;
    auto* v = new QVBoxLayout(this);
    // The margins include the shadow margin, so the content sits inside the panel that panelRect
    // describes.
    v->setContentsMargins(m + kPadding, m + kPadding, m + kPadding, m + kPadding);
    v->setSpacing(6);
    // The widget's size follows the layout's size hint, so changed texts resize the card and
    // resizeEvent reports it.
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->addStrut(kMinWidth - 2 * kPadding);

    // Header: name, country, population, and the close button when pinned.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    name_ = new ThemedLabel(city_.name, 15, QFont::DemiBold, ThemedLabel::Tone::foreground, this);
    country_ = new ThemedLabel({}, 11, QFont::Normal, ThemedLabel::Tone::secondary, this);
    population_ = new ThemedLabel({}, 10, QFont::Normal, ThemedLabel::Tone::secondary, this);
    names->addWidget(name_);
    names->addWidget(country_);
    names->addWidget(population_);
    header->addLayout(names);
    header->addSpacing(12);
    header->addStretch(1);
    closeButton_ = new CardCloseButton(this);
    // The close callback is copied into the queued call, so it still runs if the card is deleted
    // first, and the click's own handling finishes before the card is removed.
    connect(closeButton_, &QAbstractButton::clicked, this, [this] {
        // The close removes this card; let the click finish first.
        if (close_) QMetaObject::invokeMethod(this, [c = close_] { c(); }, Qt::QueuedConnection);
    });
    header->addWidget(closeButton_, 0, Qt::AlignTop);
    v->addLayout(header);

    // Time row: phase symbol, time, phase word over the date.
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    // The colour lambda reads phase_ when drawn, so a new phase only needs setSymbol and a
    // repaint, not a new lambda.
    phaseImage_ = new SymbolImage(dayPhaseSymbol(phase_), QSize(22, 22),
                                  [this](const ThemeColors&) { return dayPhaseColor(phase_); }, this);
    timeRow->addWidget(phaseImage_, 0, Qt::AlignVCenter);
    time_ = new ThemedLabel({}, 28, QFont::DemiBold, ThemedLabel::Tone::foreground, this);
    timeRow->addWidget(time_, 0, Qt::AlignVCenter);
    auto* phaseBox = new QVBoxLayout;
    phaseBox->setSpacing(0);
    phaseWord_ = new ThemedLabel({}, 11, QFont::DemiBold, ThemedLabel::Tone::foreground, this);
    date_ = new ThemedLabel({}, 11, QFont::Normal, ThemedLabel::Tone::secondary, this);
    phaseBox->addWidget(phaseWord_);
    phaseBox->addWidget(date_);
    timeRow->addLayout(phaseBox);
    timeRow->addStretch(1);
    v->addLayout(timeRow);

    zoneLine_ = new ThemedLabel({}, 11, QFont::Normal, ThemedLabel::Tone::secondary, this);
    v->addWidget(zoneLine_);

    already_ = new QWidget(this);
    auto* alreadyRow = new QHBoxLayout(already_);
    alreadyRow->setContentsMargins(0, 0, 0, 0);
    alreadyRow->setSpacing(5);
    alreadyRow->addWidget(new SymbolImage(QStringLiteral("checkmark.circle.fill"), QSize(13, 13),
                                          [](const ThemeColors& t) { return t.accent.toQColor(); }, already_));
    alreadyLabel_ = new ThemedLabel({}, 12, QFont::Normal, ThemedLabel::Tone::accent, already_);
    alreadyRow->addWidget(alreadyLabel_);
    alreadyRow->addStretch(1);
    v->addWidget(already_);

    button_ = new CardButton(this);
    button_->setToolTip(tr("Klick: als neue Uhr hinzufügen · Pfeil: weitere Optionen"));
    menu_ = new CardMenu(button_);
    button_->setMenu(menu_);
    // Built on each opening, so the replace entries and the remove entry reflect the clocks at
    // that moment.
    connect(menu_, &QMenu::aboutToShow, this, [this] { buildMenu(*menu_); });
    connect(button_, &QToolButton::clicked, this, &CityCard::primaryClicked);
    v->addWidget(button_, 0, Qt::AlignLeft);

    showCity();
    connect(&model_, &AppModel::nowChanged, this, &CityCard::refreshTime);
    connect(&model_, &AppModel::settingsChanged, this, &CityCard::refreshClocks);
    connect(&model_, &AppModel::localZoneChanged, this, &CityCard::refreshClocks);
}

void CityCard::setCity(const WorldCity& city, bool pinned) {
    if (city == city_ && pinned == pinned_) return;
    // The zone is rebuilt only when the identifier differs; otherwise the existing QTimeZone is
    // kept.
    if (city.tz != city_.tz) zone_ = city.timeZone();
    city_ = city;
    pinned_ = pinned;
    showCity();
}

void CityCard::showCity() {
    setAccessibleName(city_.name);
    name_->setText(city_.name);
    country_->setText(city_.isCapital ? tr("Hauptstadt · %1").arg(city_.country) : city_.country);
    const QString people = city_.populationText();
    population_->setText(people);
    population_->setVisible(!people.isEmpty());
    closeButton_->setVisible(pinned_);
    // refreshTime changes the word only when the phase changes, so the current phase's word is set
    // here for the new city.
    phaseWord_->setText(dayPhaseWord(phase_));
    // Resetting the shown minute forces refreshTime to reformat time, date and zone line for the
    // new city even within the same minute.
    shownMinute_ = std::numeric_limits<qint64>::min();
    refreshTime();
    refreshClocks();
}

QString CityCard::nameText() const { return name_->text(); }
QString CityCard::countryText() const { return country_->text(); }
std::optional<QString> CityCard::populationText() const {
    if (population_->isHidden()) return std::nullopt;
    return population_->text();
}
QString CityCard::timeText() const { return time_->text(); }
QString CityCard::phaseWord() const { return phaseWord_->text(); }
QString CityCard::phaseSymbol() const { return phaseImage_->symbol(); }
QColor CityCard::phaseColor() const { return dayPhaseColor(phase_); }
QString CityCard::dateText() const { return date_->text(); }
QString CityCard::zoneText() const { return zoneLine_->text(); }
std::optional<QString> CityCard::alreadyText() const {
    if (already_->isHidden()) return std::nullopt;
    return alreadyLabel_->text();
}

// Linear scan over the clocks; the first one whose city equals this card's city wins, and a clock
// with no city for its zone is skipped. The index is zero-based; texts show it plus one.
std::optional<int> CityCard::matchingClockIndex() const {
    const std::vector<ClockEntry>& clocks = model_.settings().clocks;
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        const WorldCity* c = model_.cityForTimeZone(clocks[i]);
        if (c && *c == city_) return int(i);
    }
    return std::nullopt;
}

void CityCard::refreshTime() {
    const QDateTime& now = model_.now();
    const SubsolarPoint sun = subsolarPoint(now);
    const DayPhase phase = dayPhase(sunAltitude(city_.lat, city_.lon, sun.lat, sun.lon));
    if (phase != phase_) {
        phase_ = phase;
        phaseImage_->setSymbol(dayPhaseSymbol(phase));
        phaseWord_->setText(dayPhaseWord(phase));
    }
    // Time, date and offset change only with the minute (zone offsets are
    // whole minutes), so the fast tick formats nothing.
    const qint64 minute = now.toSecsSinceEpoch() / 60 - (now.toSecsSinceEpoch() % 60 < 0 ? 1 : 0);
    // The minute is the floor of seconds over 60 even before the epoch: -30 s gives 0 - 1 = -1
    // rather than 0, and -60 s gives -1 with no correction.
    if (minute == shownMinute_) return;
    shownMinute_ = minute;
    time_->setText(model_.worldTimeText(now, zone_, QStringLiteral("HH:mm")));
    date_->setText(model_.worldTimeText(now, zone_, datePattern()));
    zoneLine_->setText(AppModel::utcOffsetText(now, zone_) + QStringLiteral(" · ") + zoneName(zone_));
}

// Called on every settings or local-zone change, so the note, label, symbol and enabled state
// always follow the current clock list.
void CityCard::refreshClocks() {
    const std::optional<int> match = matchingClockIndex();
    const int count = int(model_.settings().clocks.size());
    if (match) alreadyLabel_->setText(tr("Bereits als Uhr %1 eingerichtet").arg(*match + 1));
    already_->setVisible(match.has_value());
    button_->setText(match ? tr("Optionen") : tr("Hinzufügen"));
    button_->setSymbol(match ? QStringLiteral("ellipsis.circle.fill") : QStringLiteral("plus.circle.fill"));
    // An existing clock keeps the button enabled so its menu stays reachable; otherwise it needs
    // room below the model's clock limit.
    button_->setEnabled(match || count < AppModel::kMaxClocks);
    // The new text changes the button's size hint, which the fixed-size layout must pick up.
    button_->updateGeometry();
}

void CityCard::buildMenu(QMenu& menu) {
    // Drops the previous opening's actions before adding the current ones.
    menu.clear();
    const std::vector<ClockEntry>& clocks = model_.settings().clocks;
    const int count = int(clocks.size());
    const std::optional<int> match = matchingClockIndex();

    const QColor ink = themeOf(this).foreground.toQColor();
    QAction* add = menu.addAction(symbolIcon(QStringLiteral("plus"), ink), tr("Als neue Uhr hinzufügen"));
    connect(add, &QAction::triggered, this, &CityCard::addAsClock);
    // Adding is offered only for a city that is not yet a clock and while there is room.
    add->setEnabled(!match && count < AppModel::kMaxClocks);

    menu.addSection(tr("Vorhandene Uhr ersetzen"));
    for (int i = 0; i < count; ++i) {
        // Each entry captures the clock's identifier, not its index, so replacing still hits the
        // intended clock if the list changed while the menu was open.
        const QString id = clocks[std::size_t(i)].id;
        QAction* replace = menu.addAction(tr("Uhr %1: %2").arg(i + 1).arg(model_.clockPlaceTitle(clocks[std::size_t(i)])));
        connect(replace, &QAction::triggered, this, [this, id] { replaceClock(id); });
    }
    // Removing is offered only with at least two clocks, so this menu never removes the last
    // clock.
    if (match && count >= 2) {
        menu.addSeparator();
        QAction* remove = menu.addAction(symbolIcon(QStringLiteral("minus.circle"), systemColors::red(themeOf(this).isDark)),
                                         tr("Uhr %1 entfernen").arg(*match + 1));
        remove->setProperty(kDestructiveProperty, true);
        connect(remove, &QAction::triggered, this, &CityCard::removeClock);
    }
}

void CityCard::primaryClicked() {
    // Already a clock: the button only stands for its menu.
    if (!matchingClockIndex()) addAsClock();
}

void CityCard::addAsClock() { model_.addClock(city_); }

void CityCard::replaceClock(const QString& clockID) { model_.replaceClock(clockID, city_); }

// Looks the match up again at trigger time; if the city no longer matches any clock, nothing is
// removed.
void CityCard::removeClock() {
    const std::optional<int> match = matchingClockIndex();
    const std::vector<ClockEntry>& clocks = model_.settings().clocks;
    if (!match || *match >= int(clocks.size())) return;
    model_.removeClock(clocks[std::size_t(*match)].id);
}

// The widget's rectangle minus the shadow margin on every side.
QRect CityCard::panelRect() const {
    return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

// The size hint minus both shadow margins, the width raised to kMinWidth when smaller.
QSize CityCard::panelSize() const {
    const QSize s = sizeHint();
    return {std::max(s.width() - 2 * kShadowMargin, kMinWidth), s.height() - 2 * kShadowMargin};
}

void CityCard::paintEvent(QPaintEvent*) {
    const ThemeColors& theme = themeOf(this);
    const qreal ratio = devicePixelRatioF();
    // Panel and shadow are drawn once per size and palette: the soft shadow
    // is many translucent layers, too costly to blend on every repaint.
    if (backdrop_.size() != size() * ratio || backdropTheme_ != theme) {
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(panelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The shadow is the panel shifted 4 pixels down.
        const QRectF shadow = panel.translated(0, 4);
        constexpr int kSteps = 10;
        p.setPen(Qt::NoPen);
        // Ten layers from the widest (grown by 10) to the narrowest, each with alpha
        // int(0.35·255/10·0.55) = 4; where layers overlap their alpha adds up, so the shadow
        // darkens towards the panel.
        for (int i = kSteps; i >= 1; --i) {
            const double grow = i;
            p.setBrush(QColor(0, 0, 0, int(0.35 * 255 / kSteps * 0.55)));
            p.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), kRadius + grow, kRadius + grow);
        }
        // The panel covers its own shadow.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
        p.drawRoundedRect(panel, kRadius, kRadius);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QColor surface = theme.surface.toQColor();
        surface.setAlphaF(0.94f);
        p.setBrush(surface);
        QColor border = theme.border.toQColor();
        border.setAlphaF(0.7f);
        p.setPen(QPen(border, 1));
        p.drawRoundedRect(panel, kRadius, kRadius);
        p.end();
        backdrop_ = std::move(pixmap);
        backdropTheme_ = theme;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, backdrop_);
}

// Only the panel counts as the card: the shadow's margin around it belongs
// to the map below, which gets the pointer there.
void CityCard::setPointerInside(bool inside) {
    // hoverChanged is emitted only when the state actually changes, not on every move.
    if (inside == pointerInside_) return;
    pointerInside_ = inside;
    Q_EMIT hoverChanged(inside);
}

void CityCard::mouseMoveEvent(QMouseEvent* event) {
    // Ignored events over the shadow margin pass on to the parent.
    const bool inside = panelRect().contains(event->position().toPoint());
    setPointerInside(inside);
    // Over the panel the pointer hovers no city hidden beneath it.
    if (inside) event->accept();
    else event->ignore();
}

void CityCard::mousePressEvent(QMouseEvent* event) {
    // A click on the card is no click on the map (which would unpin) and no
    // start of a window drag.
    if (panelRect().contains(event->position().toPoint())) event->accept();
    else event->ignore();
}

void CityCard::mouseReleaseEvent(QMouseEvent* event) {
    if (panelRect().contains(event->position().toPoint())) event->accept();
    else event->ignore();
}

void CityCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The pointer may enter over the shadow margin, so entering alone does not count as inside.
    setPointerInside(panelRect().contains(event->position().toPoint()));
}

void CityCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setPointerInside(false);
}

void CityCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Emitted after the base handling, for whoever positions the card.
    Q_EMIT resized();
}

bool CityCard::event(QEvent* event) {
    // A theme change only schedules a repaint; paintEvent sees the new theme differ from the
    // cached one and rebuilds the backdrop.
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

}  // namespace corvane
