/*
 * Shows the model's clocks in one of three areas, a grid for several clocks, a single analog dial
 * or a scaled-down digital block, with a greeting header above and the timer bars below. refresh
 * picks the area from the settings, rebuilds it when its kind or the greeting's visibility
 * changes, and then runs refreshClocks, refreshHighlight and tick in that order. The model's
 * signals drive everything after that: nowChanged reaches tick, which passes the time on at every
 * call and renews the zone texts when the minute turns. shownFor_ keeps the settings last shown,
 * so a later refresh can tell what must be built anew. SingleAnalogClock repaints only where its
 * hands were and now go, and GreetingHeader fits one line between two corner clearances.
 */
#include "shell/views/ClockView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "appmodel/AppModel.h"
#include "shell/components/ScaleDownToFit.h"
#include "shell/components/Theme.h"
#include "shell/digital/ClockCaption.h"
#include "shell/digital/DigitalTime.h"
#include "shell/digital/EditHighlight.h"
#include "shell/grid/ClockGrid.h"
#include "shell/grid/HandRegion.h"
#include "shell/views/ClockTexts.h"
#include "shell/views/FittedText.h"
#include "shell/views/TimerBars.h"

namespace corvane {

namespace {

// Handed to each FittedText as the way to pick its colour from the theme; the three differ only in
// the member they read.
QColor secondaryOf(const ThemeColors& t) { return t.secondaryForeground.toQColor(); }
QColor accentOf(const ThemeColors& t) { return t.accent.toQColor(); }
QColor foregroundOf(const ThemeColors& t) { return t.foreground.toQColor(); }

constexpr double kGridSpacing = 10;
// Pixels between the dial's bottom edge and its caption.
constexpr int kCaptionGap = 2;

}  // namespace

// --- GreetingHeader ------------------------------------------------------------

GreetingHeader::GreetingHeader(QWidget* parent) : QWidget(parent) {
    // The line may shrink to kMinScale of its font before it has to leave the centre.
    line_ = new FittedText(uiFont(22, QFont::Light), kMinScale, foregroundOf, this);
    line_->setAccessibleDescription(QStringLiteral("header"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// One point of font per 22 pixels of width, kept between 22 and 40: a width of 660 gives 30,
// anything under 484 gives 22 and anything over 880 gives 40.
double GreetingHeader::fontSizeFor(double width) { return std::clamp(width / 22.0, 22.0, 40.0); }

void GreetingHeader::setText(const QString& text) {
    // An unchanged text returns early, so the geometry is not worked out again on every model
    // signal.
    if (text == line_->text()) return;
    line_->setText(text);
    // How far off the centre it must go depends on the text.
    place();
}

void GreetingHeader::setCornerClearances(int left, int right) {
    if (left == left_ && right == right_) return;
    left_ = left;
    right_ = right;
    place();
}

void GreetingHeader::resizeEvent(QResizeEvent*) { place(); }

void GreetingHeader::place() {
    const QFont font = uiFont(fontSizeFor(width()), QFont::Light);
    line_->setTextFont(font);
    const int h = line_->sizeHint().height();
    // The widest line centred over the clocks that keeps clear of both
    // corners; the line shrinks to fit it.
    const double centre = width() / 2.0;
    // The width left between the two corner clearances; it is zero when they overlap.
    const double room = std::max(0.0, double(width() - right_ - left_));
    // The half-width reaches as far as the nearer clearance allows. For example, width 800, left
    // 100, right 300: centre 400, room 400, min(300, 100) = 100, so the line spans 300 to 500.
    const double half = std::clamp(std::min(centre - left_, width() - right_ - centre), 0.0, room / 2);
    double from = centre - half;
    double span = 2 * half;
    // Even at its smallest wider than that: off the centre, towards the
    // roomier side, by no more than it needs.
    const double smallest = QFontMetricsF(font).horizontalAdvance(line_->text()) * kMinScale;
    if (smallest > span) {
        span = std::min(smallest, room);
        // Continuing the example with a smallest width of 300: span 300, centre − 150 = 250,
        // clamped to [100, max(100, 800 − 300 − 300 = 200)] gives 200, so the line runs from 200
        // to 500 and ends at the right clearance.
        from = std::clamp(centre - span / 2, double(left_), std::max(double(left_), width() - right_ - span));
    }
    // The start is floored and the end ceiled, so the whole fractional span is covered; the line
    // sits 10 pixels down and is at most 50 pixels high.
    const int x = int(std::floor(from));
    line_->setGeometry(x, 10, std::max(0, int(std::ceil(from + span)) - x), std::min(h, 50));
}

// --- SingleAnalogClock -------------------------------------------------------------

SingleAnalogClock::SingleAnalogClock(QWidget* parent, QWidget* markHost)
    : QWidget(parent), markHost_(markHost ? markHost : this) {
    caption_ = new ClockCaption(this);
    // The mark lives on markHost_, which is this widget when no host is given; it stays hidden
    // until setHighlighted shows it.
    highlight_ = new EditHighlight(markHost_);
    highlight_->hide();
    setAccessibleName(QStringLiteral("Analoguhr"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SingleAnalogClock::setClock(const AnalogClock& clock, const QTimeZone& zone, bool caption,
                                 const QString& title, const QString& subtitle) {
    clock_ = clock;
    // The clock passed in replaces the stored one wholesale, so this widget's theme is applied
    // again.
    clock_.theme = themeOf(this);
    // The zone is only set when it differs, so zoneClock_ keeps the offset it holds between
    // transitions.
    if (zoneClock_.zone() != zone) zoneClock_.setZone(zone);
    caption_->setTexts(title, subtitle);
    caption_->setVisible(caption);
    // Forgets the frame already shown, so the next setNow does not take the new clock's frame for
    // the old one and skip the repaint.
    shownFrame_ = -1;
    place();
    update();
}

SingleAnalogClock::~SingleAnalogClock() {
    // On another host the mark is that host's child and would outlive this clock; on this widget,
    // Qt's parent ownership deletes it.
    if (markHost_ != this) delete highlight_.data();
}

void SingleAnalogClock::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    highlight_->setVisible(highlighted);
    // place puts the mark onto the dial's square as soon as it turns visible.
    place();
}

void SingleAnalogClock::setNow(qint64 msecsSinceEpoch) {
    now_ = msecsSinceEpoch;
    clock_.time = zoneClock_.at(msecsSinceEpoch);
    const QRectF dial = dialRect();
    // The key depends on the clock, the dial's rect, the last paint's pixel ratio and the time;
    // when it is unchanged there is nothing new to draw and nothing is updated.
    const qint64 frame = handregion::frameKey(clock_, dial, dpr_, msecsSinceEpoch);
    if (frame == shownFrame_) return;
    shownFrame_ = frame;
    // Only the hands move: where they were painted and where they go now.
    for (const QRect& r : handregion::dirtyRects(paintedHands_, clock_, dial, msecsSinceEpoch)) update(r);
}

// Cached by place, so each tick reuses it instead of working out the layout again.
QRectF SingleAnalogClock::dialRect() const { return dial_; }

QRectF SingleAnalogClock::computeDialRect() const {
    // The caption's height needs no text measuring: each tick asks for it.
    const int captionHeight =
        caption_->isVisibleTo(this)
            ? int(std::ceil(ClockCaption::height(caption_->titleFont(), caption_->subtitleFont()))) + kCaptionGap
            : 0;
    // The area above the caption. For example, at 400×300 with a 40-pixel caption, the area is
    // 400×260, side 260, top (300 − 260 − 40) / 2 = 0 and x = 70.
    const QRectF area(0, 0, width(), std::max(0, height() - captionHeight));
    const double side = std::min(area.width(), area.height());
    // Dial and caption sit together in the middle.
    const double top = (height() - side - captionHeight) / 2;
    return QRectF(area.center().x() - side / 2, top, side, side);
}

void SingleAnalogClock::place() {
    dial_ = computeDialRect();
    const QRectF dial = dial_;
    // isVisibleTo(this) reads the caption's own visibility even while this widget is hidden.
    if (caption_->isVisibleTo(this))
        caption_->setGeometry(0, int(std::lround(dial.bottom())) + kCaptionGap, width(),
                              caption_->sizeHint().height());
    if (highlighted_ && highlight_) {
        // The dial is mapped into the host's coordinates; raise keeps the mark above everything
        // else on the host.
        highlight_->setTarget(dial.translated(mapTo(markHost_, QPoint(0, 0))), true);
        highlight_->raise();
    }
}

void SingleAnalogClock::resizeEvent(QResizeEvent*) { place(); }
// The mark's place on the host follows this widget's position, so a move also needs place.
void SingleAnalogClock::moveEvent(QMoveEvent*) { place(); }

bool SingleAnalogClock::event(QEvent* e) {
    // A theme change recolours the dial, which reads its colours from clock_.theme.
    if (e->type() == ThemeChangeEvent::eventType()) {
        clock_.theme = themeOf(this);
        update();
    }
    return QWidget::event(e);
}

void SingleAnalogClock::paintEvent(QPaintEvent*) {
    // Kept for the ticks, which would otherwise ask the screen each time.
    dpr_ = devicePixelRatioF();
    QPainter p(this);
    // The time is read again from now_, since a paint can come without a setNow before it, for
    // example after a resize.
    clock_.time = zoneClock_.at(now_);
    const QRectF dial = dialRect();
    // With smooth seconds the frame goes through sweep_, which keeps the face and slow hands under
    // the sweeping second hand.
    if (clock_.smoothSeconds)
        sweep_.paint(p, clock_, dial);
    else
        clock_.paint(p, dial);
    // Remembers where the hands were drawn, so the next setNow can dirty exactly those regions.
    paintedHands_.record(clock_, dial, now_);
}

// --- ClockView ------------------------------------------------------------------

ClockView::ClockView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The header comes first and the timer bars last; rebuildArea inserts the area between them.
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    header_ = new GreetingHeader(this);
    timerBars_ = new TimerBars(model_, this);
    layout_->addWidget(header_);
    layout_->addWidget(timerBars_);

    connect(&model_, &AppModel::settingsChanged, this, &ClockView::refresh);
    connect(&model_, &AppModel::nowChanged, this, &ClockView::tick);
    connect(&model_, &AppModel::greetingTextChanged, this, [this] { header_->setText(model_.greetingText()); });
    connect(&model_, &AppModel::activeAlarmsTextChanged, this, &ClockView::showAlarms);
    connect(&model_, &AppModel::highlightedClockIDChanged, this, &ClockView::refreshHighlight);
    connect(&model_, &AppModel::clockImagesChanged, this, &ClockView::refreshClocks);
    connect(&model_, &AppModel::dialImageChanged, this, &ClockView::refreshClocks);
    connect(&model_, &AppModel::localZoneChanged, this, &ClockView::followZoneChange);
    header_->setText(model_.greetingText());
    // Builds the first area and shows the current time straight away.
    refresh();
}

ClockView::~ClockView() = default;

QMargins ClockView::areaInsets(Area area, bool greetingShown) {
    // Without the greeting, the grid and digital areas get 44 pixels on top instead of 8, and the
    // analog area gets 8 instead of 4.
    switch (area) {
        case Area::grid:
            return QMargins(12, greetingShown ? 8 : 44, 12, 4);
        case Area::digital:
            return QMargins(28, greetingShown ? 8 : 44, 28, 12);
        case Area::analog:
            return QMargins(8, greetingShown ? 4 : 8, 8, 8);
        case Area::none:
            break;
    }
    return {};
}

void ClockView::rebuildArea(Area area) {
    if (areaWidget_) {
        layout_->removeWidget(areaWidget_);
        // Deleting the area widget deletes all of its children, so every pointer into it is
        // cleared next.
        delete areaWidget_;
    }
    areaWidget_ = nullptr;
    grid_ = nullptr;
    alarmsLine_ = nullptr;
    analog_ = nullptr;
    digitalScaler_ = nullptr;
    digitalTime_ = nullptr;
    digitalDate_ = nullptr;
    digitalZoneLine_ = nullptr;
    digitalAlarms_ = nullptr;
    digitalClock_.reset();
    area_ = area;
    // Both markers go back to the minimum, so the next tick counts as the first minute and
    // refreshTimeTexts cannot skip its second.
    shownSecond_ = shownMinute_ = std::numeric_limits<qint64>::min();

    areaWidget_ = new QWidget(this);
    auto* box = new QVBoxLayout(areaWidget_);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(areaInsets(area, model_.settings().showGreeting));
    inner->setSpacing(0);
    box->addLayout(inner, 1);
    switch (area) {
        case Area::none:
            break;
        case Area::grid:
            // The view itself hosts the edit mark, so the mark can reach past the grid's edges.
            grid_ = new ClockGrid(kGridSpacing, areaWidget_, this);
            inner->addWidget(grid_);
            // The alarms line sits in the outer box below the grid, outside the inner insets, and
            // shrinks down to 0.6 of its font.
            alarmsLine_ = new FittedText(uiFont(13), 0.6, accentOf, areaWidget_);
            {
                auto* row = new QHBoxLayout;
                row->setContentsMargins(12, 0, 12, 8);
                row->addWidget(alarmsLine_);
                box->addLayout(row);
            }
            break;
        case Area::analog:
            analog_ = new SingleAnalogClock(areaWidget_, this);
            inner->addWidget(analog_);
            break;
        case Area::digital:
            digitalScaler_ = new ScaleDownToFit(areaWidget_);
            inner->addWidget(digitalScaler_);
            break;
    }
    // Placed right before the timer bars, with stretch 1, so the area takes the height that is
    // left.
    layout_->insertWidget(layout_->indexOf(timerBars_), areaWidget_, 1);
    areaWidget_->show();
}

void ClockView::buildDigitalBlock(const ClockEntry& clock) {
    const AppSettings& s = model_.settings();
    // The lines of the previous block go with it; one the new block leaves
    // out (the date once it is switched off) must not be written to later.
    digitalDate_ = nullptr;
    digitalZoneLine_ = nullptr;
    digitalAlarms_ = nullptr;
    // The block starts without a parent; setContent at the end gives it to the scaler.
    auto* block = new QWidget;
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const bool caption = showsCaption(clock);
    if (caption) {
        auto* title = new FittedText(uiFont(26, QFont::DemiBold), 1.0, secondaryOf, block);
        title->setText(model_.clockTitle(clock));
        v->addWidget(title, 0, Qt::AlignHCenter);
        v->addSpacing(4);
    }
    digitalTime_ = new DigitalTime(block);
    digitalTime_->setFont(s.fontFamily, s.fontSize);
    digitalTime_->setColor(themeOf(this).foreground.toQColor());
    v->addWidget(digitalTime_, 0, Qt::AlignHCenter);
    if (s.showDate) {
        v->addSpacing(4);
        digitalDate_ = new FittedText(uiFont(24), 1.0, secondaryOf, block);
        v->addWidget(digitalDate_, 0, Qt::AlignHCenter);
    }
    if (caption) {
        v->addSpacing(4);
        digitalZoneLine_ = new FittedText(uiFont(18), 1.0, secondaryOf, block);
        digitalZoneLine_->setText(model_.clockTexts(clock, false));
        v->addWidget(digitalZoneLine_, 0, Qt::AlignHCenter);
    }
    if (!model_.activeAlarmsText().isEmpty()) {
        v->addSpacing(10);
        digitalAlarms_ = new FittedText(uiFont(15), 1.0, accentOf, block);
        digitalAlarms_->setText(model_.activeAlarmsText());
        v->addWidget(digitalAlarms_, 0, Qt::AlignHCenter);
    }
    // Zone and clock are stored before refreshTimeTexts, which formats in digitalZone_; force is
    // needed because the second may equal the one already shown.
    digitalZone_ = model_.clockZone(clock);
    digitalClock_ = clock;
    refreshTimeTexts(true);
    digitalScaler_->setContent(block);
}

void ClockView::refresh() {
    const AppSettings& s = model_.settings();
    header_->setVisible(s.showGreeting);
    Area wanted = Area::none;
    // One clock shows as digital or analog by the display mode, more than one as the grid, and
    // none leaves Area::none.
    if (s.clocks.size() == 1)
        wanted = s.displayMode == ClockDisplayMode::digital ? Area::digital : Area::analog;
    else if (s.clocks.size() > 1)
        wanted = Area::grid;
    // The insets depend on showGreeting, so a change of it rebuilds the area even when its kind
    // stays the same.
    const bool insetsChanged = !areaWidget_ || s.showGreeting != shownFor_.showGreeting;
    if (wanted != area_ || insetsChanged) rebuildArea(wanted);

    if (area_ == Area::digital) {
        const ClockEntry& c = s.clocks.front();
        // The block is kept only when its clock and the settings it was built from are unchanged
        // and the scaler still holds content.
        const bool same = digitalClock_ && *digitalClock_ == c && shownFor_.showDate == s.showDate &&
                          shownFor_.fontFamily == s.fontFamily && shownFor_.fontSize == s.fontSize &&
                          digitalScaler_->content();
        if (!same) buildDigitalBlock(c);
    }
    // Stored only after the comparisons above, which need the previous settings.
    shownFor_ = s;
    refreshClocks();
    refreshHighlight();
    tick();
}

void ClockView::refreshClocks() {
    const AppSettings& s = model_.settings();
    if (area_ == Area::grid) {
        std::vector<GridClock> clocks;
        clocks.reserve(s.clocks.size());
        for (const ClockEntry& c : s.clocks)
            clocks.push_back(GridClock::from(c, model_.clockZone(c), model_.clockTitle(c),
                                             model_.clockTexts(c, s.showDate),
                                             model_.clockImage(c).value_or(QImage())));
        GridOptions o;
        o.mode = s.displayMode;
        o.dialStyle = s.dialStyle;
        o.smoothSeconds = s.smoothSecondHand;
        o.fontFamily = s.fontFamily;
        o.fontSize = s.fontSize;
        // Options go in before the clocks; showAlarms then fills the alarms line below the grid.
        grid_->setOptions(o);
        grid_->setClocks(clocks);
        showAlarms();
    } else if (area_ == Area::analog) {
        const ClockEntry& c = s.clocks.front();
        AnalogClock clock;
        clock.smoothSeconds = s.smoothSecondHand;
        clock.style = c.dialStyle.value_or(s.dialStyle);
        clock.image = model_.clockImage(c).value_or(QImage());
        // The face colour is parsed from its hex text only when the clock has one.
        if (c.faceColor) clock.faceRGB = RGB::fromHex(*c.faceColor);
        clock.showSeconds = true;
        const bool caption = showsCaption(c);
        analog_->setClock(clock, model_.clockZone(c), caption, caption ? model_.clockTitle(c) : QString(),
                          caption ? model_.clockTexts(c, s.showDate) : QString());
        // Sets the hands at once, in the possibly new zone, instead of waiting for the next tick.
        analog_->setNow(model_.now().toMSecsSinceEpoch());
    }
}

void ClockView::followZoneChange() {
    // A local clock's hands, digits, title and zone line were taken in the
    // zone the computer had; the digital block keeps its zone, so it is
    // built anew.
    if (area_ == Area::digital && digitalClock_) {
        const ClockEntry clock = *digitalClock_;
        buildDigitalBlock(clock);
    } else {
        refreshClocks();
    }
}

void ClockView::showAlarms() {
    // The one way the armed alarms reach the screen, when the area is built
    // and on every change: the model derives the text only after the view
    // exists (its first tick), so a path that only updated a line already
    // shown would leave the line out after start.
    const QString& text = model_.activeAlarmsText();
    if (alarmsLine_) {
        alarmsLine_->setText(text);
        alarmsLine_->setVisible(!text.isEmpty());
    }
    // Only a built digital block goes further.
    if (!digitalScaler_ || !digitalClock_) return;
    // True when the line exists but the text is now empty, or when the text is not empty but there
    // is no line.
    if ((digitalAlarms_ != nullptr) != !text.isEmpty()) {
        // The line comes or goes: the block is laid out anew (from a copy,
        // as building replaces the clock it keeps).
        const ClockEntry clock = *digitalClock_;
        buildDigitalBlock(clock);
    } else if (digitalAlarms_) {
        digitalAlarms_->setText(text);
        // A shrunk block is painted from a rendering, which must be redrawn to show the new text.
        if (digitalScaler_->scale() < 1) digitalScaler_->update();
    }
}

void ClockView::refreshHighlight() {
    const auto& id = model_.highlightedClockID();
    if (grid_) grid_->setHighlightedClock(id);
    // Only a highlighted id equal to the single clock's id marks the dial; no id clears the mark.
    if (analog_) analog_->setHighlighted(id && *id == model_.settings().clocks.front().id);
}

void ClockView::refreshTimeTexts(bool force) {
    if (!digitalTime_) return;
    // Texts are renewed at most once per epoch second unless forced.
    const qint64 second = model_.now().toSecsSinceEpoch();
    if (!force && second == shownSecond_) return;
    shownSecond_ = second;
    const ZoneFormatters& f = model_.dateText(digitalZone_);
    const QString time = f.time.format(model_.now());
    // Compared before setText, because the scaler only needs a redraw when the time text really
    // changes.
    const bool changed = time != digitalTime_->layout().text();
    digitalTime_->setText(time);
    if (digitalDate_) digitalDate_->setText(f.date.format(model_.now()));
    // Shrunk, the block is painted from a rendering of it.
    if (changed && digitalScaler_ && digitalScaler_->scale() < 1) digitalScaler_->update();
}

void ClockView::tick() {
    const qint64 msecs = model_.now().toMSecsSinceEpoch();
    // Zone lines carry the offset and the date: both move at most on a
    // minute boundary.
    const qint64 minute = msecs / 60000;
    // For example, msecs 120 500 gives minute 2. After a rebuild shownMinute_ is the minimum, so
    // the first tick skips refreshClocks, which refresh has just run.
    const bool minuteTurned = minute != shownMinute_;
    const bool firstMinute = shownMinute_ == std::numeric_limits<qint64>::min();
    shownMinute_ = minute;
    switch (area_) {
        case Area::grid:
            grid_->setNow(msecs);
            if (minuteTurned && !firstMinute) refreshClocks();
            break;
        case Area::analog:
            analog_->setNow(msecs);
            if (minuteTurned && !firstMinute) refreshClocks();
            break;
        case Area::digital:
            refreshTimeTexts(false);
            // The digital zone line is renewed at every turned minute, the first one included.
            if (minuteTurned && digitalZoneLine_) {
                digitalZoneLine_->setText(model_.clockTexts(*digitalClock_, false));
                if (digitalScaler_->scale() < 1) digitalScaler_->update();
            }
            break;
        case Area::none:
            break;
    }
}

bool ClockView::event(QEvent* e) {
    // Recolours the digital time; the scaler repaints, since a shrunk block is drawn from a
    // rendering.
    if (e->type() == ThemeChangeEvent::eventType() && digitalTime_) {
        digitalTime_->setColor(themeOf(this).foreground.toQColor());
        if (digitalScaler_) digitalScaler_->update();
    }
    return QWidget::event(e);
}

}  // namespace corvane
