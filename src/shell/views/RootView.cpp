/*
 * Builds the whole content of the clock window. RootView holds one screen at a time, a ClockView
 * or a MainWorldMap, and builds a new one whenever the showWorldMap setting differs from what is
 * shown; a FadeLayer can cross-fade the old screen's picture over the new one. A toolbar fades in
 * and out with the pointer. An AlertOverlay holds one AlertCard per ringing alert, and Return
 * dismisses the newest. Model signals drive all of it, and after each new screen the fade, toolbar
 * and overlay are raised above it.
 */
#include "shell/views/RootView.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "appmodel/AppModel.h"
#include "platform/Text.h"
#include "shell/components/IconButton.h"
#include "shell/components/Icons.h"
#include "shell/components/ScaleDownToFit.h"
#include "shell/components/Theme.h"
#include "shell/ViewFactories.h"
#include "shell/components/ThemedButton.h"
#include "shell/views/ClockView.h"
#include "shell/views/FittedText.h"
#include "shell/views/TimerBars.h"

namespace corvane {

namespace {

// Only WindowText changes, the role QLabel draws its text with; the label's other palette roles
// stay as they were.
void setLabelColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// PlainText makes the label show alert texts as given and never read them as rich text.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The map header's room at its right end: a margin and a free space.
constexpr int kHeaderRightMargin = 12;
// A fixed space after the hint. setCornerClearance counts it as part of the room the toolbar
// needs, so the margin grows only by what this space does not already cover.
constexpr int kHeaderSpace = 100;

}  // namespace

// A symbol in a palette colour.
class SymbolMark : public QWidget {
public:
    // path_ is a reference to the path that icons::path returns, so that path must live at least
    // as long as the mark.
    SymbolMark(const QString& symbol, double side, QWidget* parent)
        : QWidget(parent), path_(icons::path(symbol)) {
        setFixedSize(int(side), int(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        icons::draw(p, path_, QRectF(rect()), themeOf(this).accent.toQColor());
    }

private:
    const QPainterPath& path_;
};

class BellSymbol : public SymbolMark {
public:
    explicit BellSymbol(QWidget* parent) : SymbolMark(QStringLiteral("bell.fill"), 36, parent) {}
};

// The old screen's last picture, fading out over the new one.
class FadeLayer : public QWidget {
public:
    // Mouse events pass through, so the new screen underneath can be used while the old picture
    // fades.
    explicit FadeLayer(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(RootView::kCrossFadeMs);
        animation_->setStartValue(1.0);
        animation_->setEndValue(0.0);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        // Each animation step stores the opacity (1.0 down to 0.0 over kCrossFadeMs) and repaints.
        QObject::connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        // At the end the picture is released and the layer hidden, so nothing is left over the new
        // screen.
        QObject::connect(animation_, &QVariantAnimation::finished, this, [this] {
            picture_ = QPixmap();
            hide();
        });
        hide();
    }

    // Stopping first restarts a running fade from full opacity with the new picture. raise() lifts
    // it over the new screen, and showScreen then raises the toolbar and overlay above it.
    void start(QPixmap picture) {
        picture_ = std::move(picture);
        opacity_ = 1.0;
        show();
        raise();
        animation_->stop();
        animation_->start();
    }
    bool running() const { return animation_->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        // Drawn unscaled at the origin; showScreen and place give the layer the same rect as the
        // grabbed screen.
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1.0;
    QVariantAnimation* animation_;
};

// --- MainWorldMap ----------------------------------------------------------------

MainWorldMap::MainWorldMap(AppModel& model, QWidget* parent) : QWidget(parent) {
    // The header row sits on top, the map area takes the stretch, and the timer bars sit at the
    // bottom.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row_ = row;
    // The left margin keeps the window buttons free.
    row->setContentsMargins(RootView::kWindowButtonsStrip, 14, kHeaderRightMargin, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolMark(QStringLiteral("globe.europe.africa.fill"), 18, header_));
    auto* title = new FittedText(uiFont(15, QFont::DemiBold), 1.0,
                                 [](const ThemeColors& t) { return t.foreground.toQColor(); }, header_);
    title->setText(tr("Weltkarte"));
    row->addWidget(title);
    auto* hint = new FittedText(uiFont(12), 0.7,
                                [](const ThemeColors& t) { return t.secondaryForeground.toQColor(); }, header_);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hint->setText(tr("· Maus auf eine Stadt für Uhrzeit und „Hinzufügen“"));
    row->addWidget(hint, 1);
    // The right margin plus this space is the room left for the toolbar; see setCornerClearance.
    row->addSpacing(kHeaderSpace);
    v->addWidget(header_);
    // Without a map (the shell's own tests) the space stays empty.
    const ViewFactory& makeMap = viewFactories().worldMap;
    QWidget* area = makeMap ? makeMap(model, this) : new QWidget(this);
    // Expanding, so the map takes every pixel the header and timer bars leave.
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* areaBox = new QVBoxLayout;
    areaBox->setContentsMargins(12, 0, 12, 8);
    areaBox->addWidget(area);
    v->addLayout(areaBox, 1);
    v->addWidget(new TimerBars(model, this));
}

// The right margin covers whatever part of the clearance kHeaderSpace does not. For example,
// clearance 126 gives max(12, 26) = 26, so 26 + 100 = 126; clearance 90 gives max(12, -10) = 12.
// The early return skips a relayout when nothing changed.
void MainWorldMap::setCornerClearance(int clearance) {
    QMargins margins = row_->contentsMargins();
    const int right = std::max(kHeaderRightMargin, clearance - kHeaderSpace);
    if (margins.right() == right) return;
    margins.setRight(right);
    row_->setContentsMargins(margins);
}

// --- AlertCard ---------------------------------------------------------------------

AlertCard::AlertCard(const AlertItem& alert, bool radioFellBack, QWidget* parent)
    : QWidget(parent), id_(alert.id) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(36, 24, 36, 24);
    v->setSpacing(0);
    bell_ = new BellSymbol(this);
    v->addWidget(bell_, 0, Qt::AlignHCenter);
    v->addSpacing(8);
    title_ = plainLabel(alert.title, uiFont(30, QFont::DemiBold), this);
    v->addWidget(title_);
    v->addSpacing(4);
    subtitle_ = plainLabel(alert.subtitle, uiFont(15), this);
    subtitle_->setWordWrap(true);
    v->addWidget(subtitle_);
    // The note exists only when the radio fell back, so showsFallback can test fallback_ for null.
    if (radioFellBack) {
        v->addSpacing(4);
        fallback_ = plainLabel(fallbackText(), uiFont(13, QFont::DemiBold), this);
        fallback_->setWordWrap(true);
        // A fixed amber that applyTheme never touches, so it looks the same in every theme.
        setLabelColor(fallback_, QColor(247, 167, 0));
        v->addWidget(fallback_);
    }
    v->addSpacing(18);
    button_ = new ThemedButton(tr("Alarm beenden"), this);
    button_->setAccent(true);
    button_->setLabelFont(uiFont(17));
    button_->setFixedSize(200, 44);
    v->addWidget(button_, 0, Qt::AlignHCenter);
    // The id was stored at construction, so the signal names this card's alert whatever the
    // overlay shows now.
    connect(button_, &QAbstractButton::clicked, this, [this] { Q_EMIT dismissRequested(id_); });
    setMinimumWidth(kMinWidth);
    applyTheme();
}

// The height stays as the layout computes it, and the width is raised to kMinWidth: a hint of 300
// by 250 becomes 380 by 250.
QSize AlertCard::sizeHint() const { return QWidget::sizeHint().expandedTo(QSize(kMinWidth, 0)); }

QString AlertCard::fallbackText() { return tr("Sonvela bleibt stumm – deshalb klingelt der Alarmton."); }
QString AlertCard::titleText() const { return title_->text(); }
QString AlertCard::subtitleText() const { return subtitle_->text(); }
bool AlertCard::showsFallback() const { return fallback_ != nullptr; }

void AlertCard::applyTheme() {
    const ThemeColors& t = themeOf(this);
    setLabelColor(title_, t.foreground.toQColor());
    setLabelColor(subtitle_, t.secondaryForeground.toQColor());
}

bool AlertCard::event(QEvent* e) {
    // On ParentChange the card recolours for the window it was moved into, since its colours come
    // from themeOf(this).
    if (e->type() == ThemeChangeEvent::eventType() || e->type() == QEvent::ParentChange) applyTheme();
    return QWidget::event(e);
}

void AlertCard::paintEvent(QPaintEvent*) {
    const ThemeColors& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The 1-pixel inset keeps the 2-pixel pen, which is centred on the path, inside the widget, so
    // the border is not clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(shape, t.surface.toQColor());
    p.setPen(QPen(t.accent.toQColor(), 2));
    p.drawPath(shape);
}

// --- AlertOverlay --------------------------------------------------------------------

AlertOverlay::AlertOverlay(QWidget* parent) : QWidget(parent) {
    scaler_ = new ScaleDownToFit(this);
    hide();
}

// Each call builds a new stack of cards from the whole list, in list order, and refills cards_ to
// match; dismissNewest treats the list's last entry as the newest.
void AlertOverlay::setAlerts(const std::vector<AlertItem>& alerts, const QSet<QString>& radioFallbacks) {
    auto* stack = new QWidget;
    auto* v = new QVBoxLayout(stack);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    cards_.clear();
    for (const AlertItem& a : alerts) {
        auto* card = new AlertCard(a, radioFallbacks.contains(a.id), stack);
        connect(card, &AlertCard::dismissRequested, this, &AlertOverlay::dismissRequested);
        v->addWidget(card, 0, Qt::AlignHCenter);
        cards_.push_back(card);
    }
    // Cards learn the palette from the window they now belong to.
    scaler_->setContent(stack);
    // The theme event is sent only after setContent, once the cards sit in this window and themeOf
    // can reach its colours.
    for (AlertCard* c : cards_) {
        ThemeChangeEvent changed;
        QCoreApplication::sendEvent(c, &changed);
    }
    // An empty list hides the overlay. Otherwise it is raised over its siblings, so it stays above
    // any screen built since.
    setVisible(!alerts.empty());
    if (!alerts.empty()) raise();
}

// 16 pixels free on each side: a 400 by 300 overlay gives the scaler 368 by 268 at (16, 16).
void AlertOverlay::resizeEvent(QResizeEvent*) { scaler_->setGeometry(rect().adjusted(16, 16, -16, -16)); }

void AlertOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black at alpha 153 of 255 dims what lies beneath.
    p.fillRect(rect(), QColor(0, 0, 0, 153));
}

// --- RootView --------------------------------------------------------------------

RootView::RootView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // It fills every pixel itself, so the window below never repaints with
    // the clocks.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The fade layer starts hidden; showScreen raises it only when it starts a cross-fade.
    fade_ = new FadeLayer(this);

    toolbar_ = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    mapButton_ = new IconButton(QStringLiteral("globe.europe.africa"), {}, 34, toolbar_);
    pinButton_ = new IconButton(QStringLiteral("pin"), {}, 34, toolbar_);
    settingsButton_ = new IconButton(QStringLiteral("gearshape"), tr("Einstellungen (Strg+,)"), 34, toolbar_);
    for (IconButton* b : {mapButton_, pinButton_, settingsButton_}) row->addWidget(b, 0, Qt::AlignVCenter);
    // The map button goes through toggleAnimation, so only switches made from it cross-fade.
    connect(mapButton_, &QAbstractButton::clicked, this, &RootView::toggleAnimation);
    connect(pinButton_, &QAbstractButton::clicked, this, &RootView::toggleTopmost);
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] { model_.openSettings(); });
    // The toolbar starts fully transparent, matching controlsVisible_ false.
    toolbarEffect_ = new QGraphicsOpacityEffect(toolbar_);
    toolbarEffect_->setOpacity(0.0);
    toolbar_->setGraphicsEffect(toolbarEffect_);
    toolbarAnimation_ = new QPropertyAnimation(toolbarEffect_, "opacity", this);
    toolbarAnimation_->setEasingCurve(QEasingCurve::OutQuad);

    overlay_ = new AlertOverlay(this);
    // The overlay covers the view, so its own Enter and Leave have to be watched to keep the
    // toolbar in step with the pointer.
    overlay_->installEventFilter(this);
    connect(overlay_, &AlertOverlay::dismissRequested, this, [this](const QString& id) { model_.dismissAlert(id); });
    // Return ends the newest alert, whichever control has the focus.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* s = new QShortcut(QKeySequence(key), this);
        // WindowShortcut fires wherever the focus lies in this window.
        s->setContext(Qt::WindowShortcut);
        // Disabled until refreshAlerts finds alerts.
        s->setEnabled(false);
        connect(s, &QShortcut::activated, this, &RootView::dismissNewest);
        returnKeys_.push_back(s);
    }

    connect(&model_, &AppModel::settingsChanged, this, [this] {
        // The screen is rebuilt only when the map setting no longer matches what is shown; other
        // setting changes keep the current screen. animateSwitch_ is true only during
        // toggleAnimation.
        if (model_.settings().showWorldMap != showingMap_) showScreen(animateSwitch_);
        refreshToolbar();
    });
    connect(&model_, &AppModel::alertsChanged, this, &RootView::refreshAlerts);
    connect(&model_, &AppModel::radioFallbackAlertsChanged, this, &RootView::refreshAlerts);
    // The palette is applied first, then the first screen without a fade, then the toolbar symbols
    // and the alerts.
    applyPalette();
    showScreen(false);
    refreshToolbar();
    refreshAlerts();
}

RootView::~RootView() = default;

// qobject_cast yields null when screen_ is null or the other kind of screen.
ClockView* RootView::clockView() const { return qobject_cast<ClockView*>(screen_); }
MainWorldMap* RootView::worldMap() const { return qobject_cast<MainWorldMap*>(screen_); }
double RootView::toolbarOpacity() const { return toolbarEffect_->opacity(); }
bool RootView::isCrossFading() const { return fade_->running(); }

void RootView::showScreen(bool animated) {
    QPixmap old;
    // The old picture is grabbed only for an animated switch with a visible screen and a non-empty
    // view; otherwise old stays null and no fade runs.
    if (animated && screen_ && screen_->isVisible() && width() > 0 && height() > 0) old = screen_->grab();
    // The old screen is deleted before its replacement is built; each switch builds a new screen.
    delete screen_;
    showingMap_ = model_.settings().showWorldMap;
    if (showingMap_)
        screen_ = new MainWorldMap(model_, this);
    else
        screen_ = new ClockView(model_, this);
    // The new screen needs its geometry before keepGreetingClear adjusts its header.
    screen_->setGeometry(rect());
    keepGreetingClear();
    screen_->show();
    // The new screen goes to the bottom, under the fade layer, the toolbar and the overlay.
    screen_->lower();
    if (!old.isNull()) {
        fade_->setGeometry(rect());
        fade_->start(std::move(old));
    }
    toolbar_->raise();
    overlay_->raise();
}

void RootView::refreshToolbar() {
    const AppSettings& s = model_.settings();
    mapButton_->setSymbol(s.showWorldMap ? QStringLiteral("clock") : QStringLiteral("globe.europe.africa"));
    mapButton_->setHelp(s.showWorldMap ? tr("Zurück zu den Uhren") : tr("Weltkarte anzeigen"));
    mapButton_->setActive(s.showWorldMap);
    pinButton_->setSymbol(s.topmost ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
    pinButton_->setHelp(s.topmost ? tr("Immer im Vordergrund – aus") : tr("Immer im Vordergrund"));
    pinButton_->setActive(s.topmost);
}

void RootView::refreshAlerts() {
    overlay_->setAlerts(model_.alerts(), model_.radioFallbackAlerts());
    overlay_->setGeometry(rect());
    // Return is active only while at least one alert rings.
    for (QShortcut* s : returnKeys_) s->setEnabled(!model_.alerts().empty());
}

void RootView::dismissNewest() {
    if (model_.alerts().empty()) return;
    // A copy: ending the alert changes the list.
    const QString id = model_.alerts().back().id;
    model_.dismissAlert(id);
}

void RootView::toggleAnimation() {
    // The settingsChanged handler reads this flag, so the switch fades only if the model emits
    // that signal during this call; the flag is cleared afterwards.
    animateSwitch_ = true;
    toggleWorldMap();
    animateSwitch_ = false;
}

void RootView::toggleWorldMap() {
    model_.editSettings([](AppSettings& s) { s.showWorldMap = !s.showWorldMap; });
}

void RootView::toggleTopmost() {
    model_.editSettings([](AppSettings& s) { s.topmost = !s.topmost; });
}

// Repeated calls with the same value return early without restarting the animation. Each run
// starts from the current opacity, so a reversal mid-way continues smoothly: hiding at 0.4 runs
// 0.4 to 0 over 320 ms.
void RootView::setControlsVisible(bool visible) {
    if (visible == controlsVisible_) return;
    controlsVisible_ = visible;
    toolbarAnimation_->stop();
    toolbarAnimation_->setDuration(visible ? kShowControlsMs : kHideControlsMs);
    toolbarAnimation_->setStartValue(toolbarEffect_->opacity());
    toolbarAnimation_->setEndValue(visible ? 1.0 : 0.0);
    toolbarAnimation_->start();
}

void RootView::enterEvent(QEnterEvent*) { setControlsVisible(true); }
// Leaving does not hide the toolbar at once; followPointerOut decides once Qt has delivered every
// event of the move.
void RootView::leaveEvent(QEvent*) { followPointerOut(); }

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == overlay_ && event->type() == QEvent::Enter) setControlsVisible(true);
    if (watched == overlay_ && event->type() == QEvent::Leave) followPointerOut();
    return QWidget::eventFilter(watched, event);
}

void RootView::followPointerOut() {
    // The alert overlay may lie in the window over this view, as may the
    // window's resize edges: the pointer on them has not left the window.
    // Whether it has is known once Qt has sent every leave and enter of the
    // move, so it is asked after them.
    QTimer::singleShot(0, this, [this] { setControlsVisible(window()->underMouse()); });
}

// Screen and fade layer take the full rect, the toolbar sits in the top-right corner, and the
// overlay is set last.
void RootView::place() {
    if (screen_) screen_->setGeometry(rect());
    fade_->setGeometry(rect());
    toolbar_->adjustSize();
    // Inset from the top and right edges: a 400-wide view and a 110-wide toolbar give x = 400 - 8
    // - 110 = 282, y = 8.
    toolbar_->move(width() - kToolbarInset - toolbar_->width(), kToolbarInset);
    keepGreetingClear();
    overlay_->setGeometry(rect());
}

void RootView::keepGreetingClear() {
    // The toolbar shows only under the pointer, but the greeting and the
    // map's header must not move when it comes: they keep clear of the
    // toolbar's place always.
    const int clearance = kToolbarInset + toolbar_->sizeHint().width() + kToolbarInset;
    if (ClockView* clocks = clockView()) clocks->header()->setCornerClearances(kWindowButtonsStrip, clearance);
    if (MainWorldMap* map = worldMap()) map->setCornerClearance(clearance);
}

void RootView::resizeEvent(QResizeEvent*) { place(); }

void RootView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the exposed rect is filled; with WA_OpaquePaintEvent that rect must be painted in full.
    p.fillRect(event->rect(), themeOf(this).background.toQColor());
}

void RootView::applyPalette() {
    // Standard controls below follow the palette's light or dark scheme.
    const ThemeColors& t = themeOf(this);
    QPalette p = palette();
    p.setColor(QPalette::Window, t.background.toQColor());
    p.setColor(QPalette::Base, t.surface.toQColor());
    p.setColor(QPalette::WindowText, t.foreground.toQColor());
    p.setColor(QPalette::Text, t.foreground.toQColor());
    p.setColor(QPalette::ButtonText, t.foreground.toQColor());
    p.setColor(QPalette::PlaceholderText, t.secondaryForeground.toQColor());
    p.setColor(QPalette::Highlight, t.accent.toQColor());
    p.setColor(QPalette::ToolTipBase, t.surface.toQColor());
    p.setColor(QPalette::ToolTipText, t.foreground.toQColor());
    // setPalette runs only on a real change, so theme events that change nothing do not pass a
    // palette change on to every child.
    if (p != palette()) setPalette(p);
}

bool RootView::event(QEvent* e) {
    // On ParentChange the colours are taken again, since they depend on the window the view now
    // belongs to.
    if (e->type() == ThemeChangeEvent::eventType() || e->type() == QEvent::ParentChange) {
        applyPalette();
        update();
    }
    return QWidget::event(e);
}

}  // namespace corvane
