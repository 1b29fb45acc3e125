/*
 * Tests for the shell's shared widgets: theme lookup through an attached provider, the collapsing
 * warning line, the scaling container and how it forwards mouse events, the looks of the two
 * button kinds, the icon set, the number picker, a composed settings card, and the held-Escape key
 * filter. Widgets live on each test's stack, and children are parented to them so Qt deletes them
 * with their parent. Several tests also save a rendering as a PNG under the build directory's
 * screenshots folder so it can be looked at.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "shell/components/Card.h"
#include "shell/components/IconButton.h"
#include "shell/components/Icons.h"
#include "shell/components/NumberPicker.h"
#include "shell/components/OwnWindows.h"
#include "shell/components/ScaleDownToFit.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;

namespace {

// A light-mode palette. The theme tests assert that it differs from the default palette before
// using it, so setting it is a real change.
ThemeColors lightPalette() {
    return ThemeColors::make(ThemeMode::light, std::nullopt, true, 1.0);
}

// The screenshots folder is created on every call because any test may be the first to write. For
// example, "icons" gives <build dir>/screenshots/icons.png.
QString screenshotPath(const char* name) {
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

}  // namespace

// A widget with no provider above it reads the default palette. Once a provider is attached to the
// top-level window, every descendant reads that provider's colours.
TEST(Theme, ViewsReadTheNearestProviderElseTheDefault) {
    QWidget loose;
    EXPECT_EQ(themeOf(&loose), ThemeColors::defaultPalette());

    QWidget window;
    auto* child = new QWidget(&window);
    auto* label = new Caption("Text", child);
    ThemeProvider provider;
    ThemeProvider::attach(&window, &provider);
    QSignalSpy changed(&provider, &ThemeProvider::changed);

    // Setting the palette the provider already holds must not emit changed.
    provider.setColors(ThemeColors::defaultPalette());
    EXPECT_EQ(changed.count(), 0) << "an unchanged palette must not repaint anything";

    const ThemeColors light = lightPalette();
    ASSERT_NE(light, ThemeColors::defaultPalette());
    provider.setColors(light);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(themeOf(child), light);
    // Labels keep their colour in the palette, so they must be told.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), light.secondaryForeground.toQColor());

    {
        // This provider replaces the first attachment and is destroyed at the end of the block.
        // Afterwards lookups fall back to the default palette, not to the earlier provider.
        ThemeProvider gone;
        ThemeProvider::attach(&window, &gone);
    }
    EXPECT_EQ(themeOf(child), ThemeColors::defaultPalette()) << "a destroyed provider must not be read";
}

TEST(WarningText, TakesNoSpaceWithoutText) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // Zero margins and zero spacing make the page's height the plain sum of its rows, so it is
    // exactly the 20 px row while the warning is hidden.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* above = new QWidget;
    above->setFixedHeight(20);
    auto* warning = new WarningText(std::nullopt);
    column->addWidget(above);
    column->addWidget(warning);
    // The page must be shown before isVisible can say anything about the warning.
    page.show();

    const int without = page.sizeHint().height();
    EXPECT_EQ(without, 20);
    EXPECT_FALSE(warning->isVisible());

    warning->setWarning(QStringLiteral("Die Datei fehlt."));
    EXPECT_TRUE(warning->isVisible());
    // Once shown, the warning adds its 4 px top margin plus at least one text line.
    EXPECT_GT(page.sizeHint().height(), 20 + 4);
    EXPECT_EQ(warning->contentsMargins().top(), 4);

    warning->setWarning(QString());  // empty counts as absent
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(page.sizeHint().height(), without);

    // Created on its own with a text it must not pop up as a window.
    WarningText loose(QStringLiteral("x"));
    // Setting a text on a widget without a parent must not make it visible as a top-level window.
    loose.setWarning(QStringLiteral("y"));
    EXPECT_FALSE(loose.isVisible());
}

TEST(ScaleDownToFit, ScaleTable) {
    struct Case {
        QSizeF available;
        QSizeF content;
        double scale;
    };
    // Each scale is min(available / content) over both axes, kept between 0.01 and 1. For example,
    // 200x200 over 400x100 gives min(0.5, 2) = 0.5, and 300x25 gives min(0.75, 0.25) = 0.25.
    // 800x800 would give 2 and is capped at 1. Zero, negative or tiny room (1/4000) is held at
    // 0.01, and empty content keeps 1.
    const Case cases[] = {
        {{200, 200}, {400, 100}, 0.5},  {{800, 800}, {400, 100}, 1.0}, {{0, 0}, {400, 100}, 0.01},
        {{300, 25}, {400, 100}, 0.25},  {{200, 200}, {0, 0}, 1.0},      {{-5, 100}, {400, 100}, 0.01},
        {{1, 1}, {4000, 4000}, 0.01},
    };
    // The available size is streamed into the failure message so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaleDownToFit::scaleFor(c.available, c.content), c.scale)
            << c.available.width() << "x" << c.available.height();
}

TEST(ScaleDownToFit, ShrinksLiveContentAndPassesClicksOn) {
    ScaleDownToFit fit;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton("Alarm beenden");
    button->setFixedSize(400, 100);
    row->addWidget(button);
    fit.setContent(content);
    fit.resize(800, 800);
    fit.show();
    EXPECT_DOUBLE_EQ(fit.scale(), 1.0);
    // At scale 1 the content keeps its natural size and is centred: (800 − 400) / 2 = 200 and (800
    // − 100) / 2 = 350.
    EXPECT_EQ(content->geometry(), QRect(200, 350, 400, 100));  // natural size, centred

    fit.resize(200, 200);
    EXPECT_DOUBLE_EQ(fit.scale(), 0.5);
    // Once shrunk, the content widget's own geometry lies outside the visible area. Clicks can
    // reach it only through the forwarding checked below.
    EXPECT_FALSE(QRect(0, 0, 200, 200).intersects(content->geometry()));

    QSignalSpy clicked(button, &QPushButton::clicked);
    // The shrunk button lies at (0, 75)-(200, 125).
    QTest::mouseClick(&fit, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicked.count(), 1);
    // The point (100, 20) lies above y = 75, where the shrunk 200x50 content starts: it is centred
    // as (200 − 50) / 2.
    QTest::mouseClick(&fit, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(clicked.count(), 1) << "a click beside the shrunk content reaches nothing";

    // The grab shows what the container paints. It is saved for inspection, and the centre pixel
    // is compared with a pixel near the top edge.
    const QImage shot = fit.grab().toImage();
    shot.save(screenshotPath("scale_down_to_fit"));
    // Something is drawn at the centre, nothing at the top edge.
    EXPECT_NE(shot.pixelColor(100, 100), shot.pixelColor(100, 5));
}

// Scaled or not, what the content gets, and what climbs back up from it,
// says where the pointer is on the screen: a window dragged by shrunk content
// follows the pointer, and a menu opens under it.
TEST(ScaleDownToFit, ForwardedEventsKeepThePointersPlaceOnTheScreen) {
    // Takes the press when `takes`, else lets it climb on.
    struct Recorder : QWidget {
        // Records the global position of each press. The accepted flag decides whether Qt passes
        // an ignored press on to the parent.
        explicit Recorder(bool takes) : takes(takes) {}
        bool takes;
        QList<QPoint> seen;
        void mousePressEvent(QMouseEvent* e) override {
            seen.append(e->globalPosition().toPoint());
            e->setAccepted(takes);
        }
    };
    // The host accepts presses, so a press the inner recorder ignores climbs to the host and stops
    // there.
    Recorder host(true);
    auto* fit = new ScaleDownToFit(&host);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* inner = new Recorder(false);
    inner->setFixedSize(400, 100);
    row->addWidget(inner);
    fit->setContent(content);
    host.resize(200, 200);
    fit->resize(200, 200);
    // Moving the window away from the screen's origin makes global and local positions differ. A
    // position forwarded without mapping would then fail the comparison.
    host.move(300, 250);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_DOUBLE_EQ(fit->scale(), 0.5);

    // The shrunk content spans (0, 75)–(200, 125) here, so (150, 110) lands on the inner recorder.
    const QPoint at(150, 110);  // inside the shrunk content
    // Sending through the window handle makes the press travel Qt's normal delivery path from the
    // window, not a direct call on one widget.
    QTest::mousePress(host.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, {}, at);
    const QPoint onScreen = host.mapToGlobal(at);
    // The inner recorder ignores the press, so both recorders see it once, at the same screen
    // point.
    EXPECT_EQ(inner->seen, QList<QPoint>{onScreen});
    EXPECT_EQ(host.seen, QList<QPoint>{onScreen});
}

TEST(ThemedButton, LookByAccentPressAndEnabledState) {
    const ThemeColors& t = ThemeColors::defaultPalette();
    ThemedButton plain("Durchsuchen …");
    auto look = plain.look();
    EXPECT_EQ(look.fill, t.control.toQColor());
    EXPECT_EQ(look.outline, t.border.toQColor());
    EXPECT_EQ(look.text, t.foreground.toQColor());
    plain.setDown(true);
    EXPECT_EQ(plain.look().fill, t.controlHover.toQColor());

    ThemedButton accent("Alarm beenden");
    accent.setAccent(true);
    EXPECT_EQ(accent.look().fill, t.accent.toQColor());
    EXPECT_EQ(accent.look().outline.alpha(), 0);
    accent.setDown(true);
    // A pressed accent button keeps its accent colour but drops the fill's alpha to 0.85.
    EXPECT_NEAR(accent.look().fill.alphaF(), 0.85, 0.001);
    accent.setEnabled(false);
    // A disabled button is painted at 0.4 opacity.
    EXPECT_DOUBLE_EQ(accent.look().opacity, 0.4);

    // Natural size keeps the label's width; the default fills what it gets.
    EXPECT_EQ(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    plain.setNaturalSize(true);
    EXPECT_EQ(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Natural size still keeps a minimum height of 30 px.
    EXPECT_GE(plain.sizeHint().height(), 30);
    const int before = plain.sizeHint().width();
    plain.setSymbol("plus");
    EXPECT_GT(plain.sizeHint().width(), before) << "a leading icon widens the button";
}

TEST(IconButton, HoverDestructiveActiveAndDisabledOpacity) {
    const ThemeColors& t = ThemeColors::defaultPalette();
    // The size argument fixes a square of 26x26, and the text becomes both the tooltip and the
    // accessible name.
    IconButton remove("minus.circle", "Uhr entfernen", 26);
    remove.setDestructive(true);
    EXPECT_EQ(remove.size(), QSize(26, 26));
    EXPECT_EQ(remove.toolTip(), "Uhr entfernen");
    EXPECT_EQ(remove.accessibleName(), "Uhr entfernen");
    EXPECT_EQ(remove.look().symbol, t.foreground.toQColor());
    EXPECT_EQ(remove.look().background.alpha(), 0);

    // The enter event is sent directly, so hover is tested without moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&remove, &enter);
    EXPECT_TRUE(remove.hovered());
    EXPECT_EQ(remove.look().symbol, QColor(Qt::white));
    // A hovered destructive button shows a white symbol on a fixed red background, not a theme
    // colour.
    EXPECT_EQ(remove.look().background, QColor(196, 43, 28));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&remove, &leave);
    EXPECT_EQ(remove.look().background.alpha(), 0);

    IconButton pin("pin.fill", "Immer im Vordergrund – aus", 34);
    pin.setActive(true);
    EXPECT_EQ(pin.look().symbol, t.accent.toQColor());
    // An active button keeps its accent symbol while hovered and gains only the controlHover
    // background.
    QCoreApplication::sendEvent(&pin, &enter);
    EXPECT_EQ(pin.look().background, t.controlHover.toQColor());
    EXPECT_EQ(pin.look().symbol, t.accent.toQColor()) << "only destructive buttons turn white";

    // Disabled while hovered: no leave event follows, so it must not stay lit.
    pin.setDisabledOpacity(0.3);
    // Disabling clears the hover state at once and stops clicks from emitting clicked.
    pin.setEnabled(false);
    EXPECT_FALSE(pin.hovered());
    EXPECT_DOUBLE_EQ(pin.look().opacity, 0.3);
    QSignalSpy clicked(&pin, &IconButton::clicked);
    QTest::mouseClick(&pin, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(Icons, EverySymbolTheWindowsUseIsDrawn) {
    for (const char* name : {"clock", "globe.europe.africa", "pin", "pin.fill", "gearshape", "bell.fill",
                             "play.fill", "pause.fill", "stop.fill", "xmark", "chevron.up", "chevron.down",
                             "minus.circle", "plus", "alarm", "checkmark.shield.fill", "radio",
                             "speaker.slash.fill",
                             // the world map's card and legend
                             "sun.max.fill", "sun.haze.fill", "moon.stars.fill", "moon.fill",
                             "checkmark.circle.fill", "plus.circle.fill", "ellipsis.circle.fill",
                             "xmark.circle.fill", "line.diagonal"}) {
        // Each path is in icon units. The box allows one unit of overhang on every side of the
        // 0..kUnits square.
        const QPainterPath& p = icons::path(QString::fromLatin1(name));
        EXPECT_FALSE(p.isEmpty()) << name;
        EXPECT_TRUE(QRectF(-1, -1, icons::kUnits + 2, icons::kUnits + 2).contains(p.boundingRect())) << name;
    }
    // An unknown name reports false from has().
    EXPECT_FALSE(icons::has(u"no.such.symbol"));

    // A sheet of every symbol at toolbar size, to look at.
    const char* sheet[] = {"clock", "globe.europe.africa", "globe.europe.africa.fill", "pin", "pin.fill",
                           "gearshape", "bell.fill", "alarm", "play.fill", "pause.fill", "stop.fill", "xmark",
                           "xmark.circle.fill", "chevron.up", "chevron.down", "minus.circle", "plus",
                           "plus.circle.fill", "checkmark.circle.fill", "info.circle", "speaker.slash.fill",
                           "speaker.wave.2.fill", "sun.max.fill", "moon.fill", "checkmark.shield.fill", "radio",
                           "sun.haze.fill", "moon.stars.fill", "ellipsis.circle.fill", "line.diagonal"};
    // 8 columns by 5 rows of 48 px cells give 40 slots, enough for the 30 names on the sheet.
    QImage image(48 * 8, 48 * 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(32, 32, 32));
    QPainter p(&image);
    int i = 0;
    for (const char* name : sheet) {
        // Each 32 px icon sits 8 px in from its cell's corner. For example, i = 9 gives column 1,
        // row 1, and a box at (56, 56).
        const QRectF box(48 * (i % 8) + 8, 48 * (i / 8) + 8, 32, 32);
        icons::draw(p, QString::fromLatin1(name), box, Qt::white);
        ++i;
    }
    p.end();
    EXPECT_TRUE(image.save(screenshotPath("icons")));
}

TEST(NumberPicker, ListsTheRangeWithTwoDigits) {
    // The range 0..59 gives 60 entries, each padded to two digits.
    NumberPicker minutes("Minute", 0, 59);
    ASSERT_EQ(minutes.count(), 60);
    EXPECT_EQ(minutes.itemText(0), "00");
    EXPECT_EQ(minutes.itemText(59), "59");
    EXPECT_EQ(minutes.width(), 64);
    EXPECT_EQ(minutes.accessibleName(), "Minute");

    NumberPicker hours("Stunde", 1, 12);
    EXPECT_EQ(hours.itemText(0), "01");
    EXPECT_EQ(hours.itemText(11), "12");
    // Padding only widens numbers to two digits, so 120 keeps all three.
    EXPECT_EQ(NumberPicker::entryText(120), "120");

    hours.setValue(7);
    EXPECT_EQ(hours.currentText(), "07");
    EXPECT_EQ(hours.value(), 7);
    // 13 lies outside 1..12, so value() must come back empty instead of pointing at some other
    // entry.
    hours.setValue(13);
    EXPECT_FALSE(hours.value()) << "a value outside the range must not show as another number";

    QSignalSpy chosen(&hours, &NumberPicker::valueChanged);
    // Activating index 2 of a picker starting at 1 reports the value 1 + 2 = 3.
    Q_EMIT hours.activated(2);
    ASSERT_GE(chosen.count(), 1);
    EXPECT_EQ(chosen.last().at(0).toInt(), 3);

    // A minimum above the maximum gives no entries.
    NumberPicker empty("x", 5, 4);
    EXPECT_EQ(empty.count(), 0);
    // The full int range must be capped at 1000 entries or fewer.
    NumberPicker huge("x", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LE(huge.count(), 1000) << "an absurd range must not build billions of entries";
}

TEST(Components, SettingsCardScreenshot) {
    QWidget window;
    window.resize(420, 260);
    ThemeProvider provider;
    provider.setColors(lightPalette());
    ThemeProvider::attach(&window, &provider);
    // The window fills with the theme's background so the grab shows the palette's colour behind
    // the card.
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, provider.colors().background.toQColor());
    window.setPalette(pal);

    auto* outer = new QVBoxLayout(&window);
    auto* card = new Card(QMargins(14, 12, 14, 12));
    card->addWidget(new SectionTitle("Uhren"));
    auto* caption = new Caption("Bis zu 24 Uhren, jede in ihrer eigenen Zeitzone; die Reihenfolge "
                                "bestimmt die Anordnung im Fenster.");
    card->contentLayout()->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(new FieldLabel("Stunde"));
    row->addWidget(new NumberPicker("Stunde", 0, 23));
    row->addStretch();
    row->addWidget(new IconButton("chevron.up", "Nach vorne", 26));
    row->addWidget(new IconButton("minus.circle", "Uhr entfernen", 26));
    card->contentLayout()->addLayout(row);
    auto* add = new ThemedButton("Uhr hinzufügen");
    add->setSymbol("plus");
    add->setAccent(true);
    add->setNaturalSize(true);
    card->addWidget(add);
    auto* warning = new WarningText(QStringLiteral("Die Datei „wecker.mp3“ fehlt."));
    card->contentLayout()->addWidget(warning);
    outer->addWidget(card);
    outer->addStretch();
    window.show();
    // Pending layout events are processed so geometry has settled before the grab and the checks.
    QCoreApplication::processEvents();

    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(screenshotPath("settings_card")));
    // The card spans the window's width, its content stays inside it.
    EXPECT_GE(card->width(), window.width() - 2 * outer->contentsMargins().left());
    for (QWidget* w : card->findChildren<QWidget*>()) {
        // Only the card's own visible children are checked, because nested widgets are positioned
        // relative to their own parents.
        if (!w->isVisible() || w->parentWidget() != card) continue;
        EXPECT_TRUE(card->rect().contains(w->geometry())) << w->metaObject()->className();
    }
    // A height above one line shows that the caption wraps.
    EXPECT_GT(caption->height(), QFontMetrics(caption->font()).height()) << "the caption wraps";
    // A natural-size button is exactly as wide as its size hint.
    EXPECT_EQ(add->width(), add->sizeHint().width());
    // The accent fill is drawn.
    const QPoint mid = add->mapTo(&window, QPoint(add->width() - 4, add->height() / 2));
    EXPECT_EQ(shot.pixelColor(mid), provider.colors().accent.toQColor());
}

// A held key comes back from the window system as a release and a press at
// one moment; a key let go within 10 ms of its press was tapped, and a press
// at the moment of that release is a new one. Timestamps are set here, so the
// rule is met or missed by the case, never by how fast the test ran.
TEST(HeldEscape, OnlyAPressAtTheMomentOfAReleaseAfterAHoldIsSwallowed) {
    // Called before any key is sent, so the watch sees every press and release below.
    watchHeldEscape();
    QWindow window;  // the application watches keys at the window they reach
    // The fifth QKeyEvent argument is Qt's autorepeat flag. The event is returned so the caller
    // can ask swallowHeldEscape about it after delivery.
    auto send = [&](QEvent::Type type, quint64 at, bool marked = false, int key = Qt::Key_Escape) {
        auto event = std::make_unique<QKeyEvent>(type, key, Qt::NoModifier, QString(), marked);
        event->setTimestamp(at);
        QCoreApplication::sendEvent(&window, event.get());
        return event;
    };
    struct Case {
        const char* what;
        quint64 held;        // from the press to the release
        quint64 pressAfter;  // from the release to the next press
        bool marked;         // the next press as Qt marks a repeat
        int key;
        bool swallowed;
    };
    // The threshold is inclusive: a hold of 10 ms counts as held, 9 ms as a tap. A press 1 ms
    // after the release is new. A press marked as autorepeat is swallowed even after a tap.
    // Another key is never swallowed.
    const Case cases[] = {
        {"held, the repeat at the release", 500, 0, false, Qt::Key_Escape, true},
        {"held exactly 10 ms", 10, 0, false, Qt::Key_Escape, true},
        {"tapped in 9 ms, pressed again at once", 9, 0, false, Qt::Key_Escape, false},
        {"tapped within one millisecond", 0, 0, false, Qt::Key_Escape, false},
        {"held, pressed again a millisecond later", 500, 1, false, Qt::Key_Escape, false},
        {"held, pressed again much later", 500, 700, false, Qt::Key_Escape, false},
        {"tapped, the press marked as repeated", 2, 30, true, Qt::Key_Escape, true},
        {"held, another key at the release", 500, 0, false, Qt::Key_A, false},
    };
    // Each case starts 10 s after the previous one, so an earlier release never lies close to a
    // later press.
    quint64 moment = 7'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        moment += 10'000;
        send(QEvent::KeyPress, moment);
        send(QEvent::KeyRelease, moment + c.held);
        // The window's own handler asks once the application has seen it.
        const auto next = send(QEvent::KeyPress, moment + c.held + c.pressAfter, c.marked, c.key);
        EXPECT_EQ(swallowHeldEscape(next.get()), c.swallowed);
        // Releasing the probed key leaves no key down before the next case begins.
        send(QEvent::KeyRelease, moment + c.held + c.pressAfter + 1, c.marked, c.key);
    }
}
