// The map view as a widget: pointer over a city shows its card, a click pins
// it, the hide waits for its timer, unchanged hovers repaint nothing; and the
// map keeps its proportions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWindow>

#include "MapFixture.h"
#include "PointerDrag.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "shell/ClockWindow.h"
#include "shell/components/Theme.h"
#include "worldmap/CityCard.h"
#include "worldmap/MapDataHint.h"
#include "worldmap/MapLayers.h"
#include "worldmap/WorldMapView.h"

using namespace corvane;
using namespace corvane::testing;
namespace test = corvane::test;

namespace {

const WorldCity& city(const char* name) {
    for (const WorldCity& c : WorldCity::all())
        if (c.name == QString::fromUtf8(name)) return c;
    throw std::runtime_error("no such city in the fixture");
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

struct MapHarness : ModelHarness {
    ManualTimers timers;
    QWidget host;
    ThemeProvider provider;
    WorldMapView* map = nullptr;

    // The card's animations run on this clock; the frames are stepped by hand.
    qint64 animationMs = 0;

    WorldMapView& makeMap(QSize size = {900, 420}) {
        AppModel& m = make();
        ThemeProvider::attach(&host, &provider);
        provider.setColors(m.theme());
        map = new WorldMapView(m, timers.schedule(), &host);
        map->setAnimationClock([this] { return animationMs; });
        host.resize(size);
        map->setGeometry(host.rect());
        host.show();
        settle();
        return *map;
    }
    // Moves the pointer and lets the card finish easing in.
    void moveTo(QPointF at) {
        QTest::mouseMove(map, at.toPoint());
        settle();
        frameAfter(1000);
    }
    // Time on the hide timers and the animation clock, then the frame due.
    void elapse(qint64 ms) {
        timers.advance(ms);
        frameAfter(ms);
    }
    void frameAfter(qint64 ms) {
        animationMs += ms;
        map->advanceAnimation();
        settle();
    }
    QRect panel() const {
        const int m = CityCard::kShadowMargin;
        return map->card()->geometry().adjusted(m, m, -m, -m);
    }
    QColor pixel(QPoint at) const { return map->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0); }
    QString cardCity() const { return map->card() ? map->card()->city().name : QStringLiteral("-"); }
};

}  // namespace

TEST(WorldMapView, KeepsItsProportionsCentredInTheSpaceItGets) {
    MapHarness h;
    WorldMapView& map = h.makeMap({900, 420});
    // 900 / (360 / 142) = 355 high, centred vertically.
    EXPECT_EQ(map.mapRect(), QRectF(0, 32, 900, 355));
    h.host.resize(1000, 300);
    map.setGeometry(h.host.rect());
    EXPECT_EQ(map.mapRect().height(), 300);
    EXPECT_EQ(map.mapRect().width(), 760);
    EXPECT_EQ(map.mapRect().left(), 120);
}

TEST(WorldMapView, HoverShowsTheCardAndAClickPinsIt) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    const QPointF tokyo = map.cityPoint(city("Tokio"));

    h.moveTo(tokyo + QPointF(3, 2));
    EXPECT_EQ(h.cardCity(), "Tokio");
    ASSERT_TRUE(map.card());
    EXPECT_EQ(map.card()->closeButton(), nullptr);
    EXPECT_TRUE(map.rect().contains(map.card()->geometry().adjusted(CityCard::kShadowMargin, CityCard::kShadowMargin,
                                                                    -CityCard::kShadowMargin, -CityCard::kShadowMargin)));

    // Off to the open sea: the card waits 0.35 s, then goes.
    h.moveTo(tokyo + QPointF(0, 80));
    h.timers.advance(300);
    EXPECT_EQ(h.cardCity(), "Tokio");
    h.elapse(60);
    h.elapse(CardMotion::kHideMs);
    EXPECT_EQ(h.cardCity(), "-");

    // A click pins it: the close button appears, leaving does not hide it.
    QTest::mouseClick(&map, Qt::LeftButton, {}, tokyo.toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Tokio");
    ASSERT_NE(map.card()->closeButton(), nullptr);
    h.moveTo(map.cityPoint(city("Berlin")));
    h.timers.advance(1000);
    h.settle();
    EXPECT_EQ(h.cardCity(), "Tokio");
    EXPECT_EQ(map.state().hovered()->name, "Berlin");

    // The close button closes it through the map.
    QTest::mouseClick(map.card()->closeButton(), Qt::LeftButton);
    h.settle();
    EXPECT_EQ(h.cardCity(), "-");
    EXPECT_EQ(map.state().pinned(), nullptr);
}

namespace {
// The pointer crossing the window's edge as X11 reports it to Qt, seen in
// the real program under Xvfb (xdotool jumping onto a point from outside):
// an arrival is an Enter and then a move at the same point, but Qt drops a
// move to the very pixel where it last saw the pointer, so an arrival back on
// that pixel is the Enter alone. A departure is a Leave and nothing more;
// moves outside the window are no one's. A window that opens over a resting
// pointer gets the Enter alone too. Sent to the window, whose own routing
// hands them to the widget under the pointer.
struct Crossing {
    MapHarness& h;
    std::optional<QPointF> lastSeen;  // the global point of the last move Qt passed on

    void arrive(QPointF inMap) {
        QWindow* window = h.host.windowHandle();
        const QPointF local = QPointF(h.map->mapTo(&h.host, inMap.toPoint()));
        const QPointF global = QPointF(h.map->mapToGlobal(inMap.toPoint()));
        QEnterEvent enter(local, local, global);
        QCoreApplication::sendEvent(window, &enter);
        if (lastSeen != global) {
            QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &move);
            lastSeen = global;
        }
        h.settle();
        h.frameAfter(1000);
    }
    // A move inside the window, to whatever widget lies under the pointer.
    void moveWithin(QPointF inMap) {
        const QPointF local = QPointF(h.map->mapTo(&h.host, inMap.toPoint()));
        const QPointF global = QPointF(h.map->mapToGlobal(inMap.toPoint()));
        QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h.host.windowHandle(), &move);
        lastSeen = global;
        h.settle();
        h.frameAfter(1000);
    }
    void leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(h.host.windowHandle(), &leave);
        h.settle();
    }
};
}  // namespace

// The pointer leaves the window from a city, the card hides, and the pointer
// comes back from outside: onto the same city it shows the card again, as
// on any other. Back before the hide is due, the card stays. A window opened
// over a resting pointer shows no card until the pointer moves.
TEST(WorldMapView, ThePointerBackFromOutsideShowsTheCardAgain) {
    struct Case {
        const char* what;
        const char* back;  // the city the pointer comes back to
        qint64 away;       // ms outside the window
        bool enterAlone;   // the arrival reaches the map as an Enter only
    };
    const Case cases[] = {
        {"back on the same dot after the hide", "Tokio", 2000, true},
        {"back on another city after the hide", "Berlin", 2000, false},
        {"back on the same dot before the hide", "Tokio", 200, true},
    };
    for (const Case& c : cases) {
        MapHarness h;
        WorldMapView& map = h.makeMap();
        Crossing pointer{h, std::nullopt};
        int enters = 0, moves = 0;
        struct Counter : QObject {
            int& enters;
            int& moves;
            Counter(int& e, int& m) : enters(e), moves(m) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Enter) ++enters;
                if (e->type() == QEvent::MouseMove) ++moves;
                return false;
            }
        } counter(enters, moves);
        map.installEventFilter(&counter);

        pointer.arrive(map.cityPoint(city("Tokio")));
        ASSERT_EQ(h.cardCity(), "Tokio") << c.what;
        pointer.leave();
        h.elapse(c.away);
        if (c.away > MapHoverState::kHideDelayMs) h.elapse(CardMotion::kHideMs);
        EXPECT_EQ(h.cardCity(), c.away > MapHoverState::kHideDelayMs ? "-" : "Tokio") << c.what;

        enters = moves = 0;
        pointer.arrive(map.cityPoint(city(c.back)));
        EXPECT_EQ(enters, 1) << c.what;
        EXPECT_EQ(moves, c.enterAlone ? 0 : 1) << c.what;
        EXPECT_EQ(h.cardCity(), c.back) << c.what;
        // No hide left pending from the departure.
        h.elapse(1000);
        h.elapse(CardMotion::kHideMs);
        EXPECT_EQ(h.cardCity(), c.back) << c.what;
        EXPECT_EQ(map.cardOpacity(), 1.0) << c.what;
    }

    MapHarness h;
    WorldMapView& map = h.makeMap();
    Crossing pointer{h, std::nullopt};
    // Opened over a resting pointer: the window's Enter comes with no move.
    pointer.lastSeen = QPointF(map.mapToGlobal(map.cityPoint(city("Tokio")).toPoint()));
    pointer.arrive(map.cityPoint(city("Tokio")));
    EXPECT_EQ(h.cardCity(), "-");
}

// The pointer rests on one city's card over another city's dot and leaves
// the window from there; the card hides. Back on that dot, Qt passes on no
// move (it last saw the pointer there, over the card): the dot shows its card
// all the same.
TEST(WorldMapView, BackOntoADotThePointerLastCrossedOnACardShowsItsCard) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    Crossing pointer{h, std::nullopt};
    const QPointF tokyo = map.cityPoint(city("Tokio"));

    pointer.arrive(map.cityPoint(city("Mumbai")));
    ASSERT_EQ(h.cardCity(), "Mumbai");
    ASSERT_TRUE(h.panel().contains(tokyo.toPoint())) << "Mumbai's card must lie over Tokyo's dot";
    // Over the card the pointer hovers nothing beneath it.
    pointer.moveWithin(tokyo + QPointF(4, 3));
    pointer.moveWithin(tokyo);
    ASSERT_EQ(h.cardCity(), "Mumbai");

    pointer.leave();
    h.elapse(1000);
    h.elapse(CardMotion::kHideMs);
    ASSERT_EQ(h.cardCity(), "-");

    pointer.arrive(tokyo);
    EXPECT_EQ(h.cardCity(), "Tokio");
    EXPECT_EQ(map.cardOpacity(), 1.0);
}

// On the main window a drag across the map moves the window exactly as far
// as the pointer and picks no city; a click that wobbles a little still picks
// one. Elsewhere a drag moves nothing and is no click either.
TEST(WorldMapView, ADragMovesTheMainWindowWithThePointerAndAClickStillPicks) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    map.setDragMovesWindow(true);
    h.host.move(200, 150);
    ASSERT_TRUE(test::waitUntil([&] { return h.host.pos() == QPoint(200, 150); }, 2000));
    const auto tokyoOnScreen = [&] { return map.mapToGlobal(map.cityPoint(city("Tokio")).toPoint()); };

    test::dragWithLeftButton(&h.host, tokyoOnScreen(), QPoint(200, 120), 10);
    h.settle();
    EXPECT_EQ(h.host.pos(), QPoint(400, 270));
    EXPECT_EQ(map.state().pinned(), nullptr);

    test::dragWithLeftButton(&h.host, tokyoOnScreen(), QPoint(2, 1), 3);
    h.settle();
    EXPECT_EQ(h.host.pos(), QPoint(400, 270));
    ASSERT_NE(map.state().pinned(), nullptr);
    EXPECT_EQ(map.state().pinned()->name, "Tokio");

    map.setDragMovesWindow(false);
    test::dragWithLeftButton(&h.host, map.mapToGlobal(map.cityPoint(city("Berlin")).toPoint()), QPoint(-120, 60), 6);
    h.settle();
    EXPECT_EQ(h.host.pos(), QPoint(400, 270));
    EXPECT_EQ(map.state().pinned()->name, "Tokio");
}

// Under a compositor's XWayland the press on the main window's map is the
// window system's, before the pointer has gone anywhere: it moves the window
// exactly as far as the pointer. When the press comes back as a release
// where it was, with the window where it stood, it was a click and picks.
TEST(WorldMapView, UnderXWaylandThePressIsTheWindowSystemsAndATapStillPicks) {
    const struct {
        const char* what;
        QPoint systemMoves;  // what the window system's move does
        QPoint letGoAt;      // from the press, in the window
        bool picks;
    } cases[] = {
        {"a tap", QPoint(), QPoint(), true},
        {"a tap that wobbles", QPoint(), QPoint(2, 1), true},
        {"a drag", QPoint(200, 120), QPoint(), false},
        {"let go elsewhere", QPoint(), QPoint(40, 0), false},
    };
    corvane::testing::ScopedXWayland xwayland(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapHarness h;
        WorldMapView& map = h.makeMap();
        map.setDragMovesWindow(true);
        h.host.move(200, 150);
        ASSERT_TRUE(test::waitUntil([&] { return h.host.pos() == QPoint(200, 150); }, 2000));
        test::WindowSystemMoves system;
        system.moves = [&](QWindow*) { h.host.move(h.host.pos() + c.systemMoves); };
        QWindow* handle = h.host.windowHandle();
        const QPoint tokyo = map.mapTo(&h.host, map.cityPoint(city("Tokio")).toPoint());

        QTest::mousePress(handle, Qt::LeftButton, {}, tokyo);
        EXPECT_EQ(system.asked, QList<Qt::Edges>{Qt::Edges()});
        if (c.systemMoves != QPoint()) {
            ASSERT_TRUE(test::waitUntil([&] { return h.host.pos() == QPoint(200, 150) + c.systemMoves; }, 2000));
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, tokyo + c.letGoAt);
        h.settle();
        EXPECT_EQ(h.host.pos(), QPoint(200, 150) + c.systemMoves);
        EXPECT_EQ(map.state().pinned() != nullptr, c.picks);
    }
}

// Every drag of the main window learns from the first what the window
// system does with the program's own moves: once a drag by the clock window's
// background found them ignored, the map's first drag goes to the window
// system at once instead of waiting to find out again.
TEST(WorldMapView, OnTheMainWindowTheMapsFirstDragKnowsWhatTheClocksDragFound) {
    corvane::testing::ScopedUnreportedMoves silent;
    MapHarness h;
    AppModel& m = h.make();
    ClockWindow window;
    ThemeProvider::attach(&window, &h.provider);
    h.provider.setColors(m.theme());
    auto* content = new QWidget;
    window.setContent(content);
    auto* map = new WorldMapView(m, h.timers.schedule(), content);
    map->setDragMovesWindow(true);
    window.resize(760, 460);
    map->setGeometry(380, 0, 380, 460);  // the left half is the window's own
    window.move(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::WindowSystemMoves system;
    QWindow* handle = window.windowHandle();
    const auto press = [&](QPoint at) { QTest::mousePress(handle, Qt::LeftButton, {}, at); };
    const auto moveTo = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(handle->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    };

    press(QPoint(100, 300));
    moveTo(QPoint(140, 320));
    QTest::qWait(WindowDrag::kMoveVerdictMs + 200);
    ASSERT_EQ(system.asked, QList<Qt::Edges>{Qt::Edges()});
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(140, 320));
    h.settle();

    system.asked.clear();
    const QPoint water = map->mapTo(&window, QPoint(40, 230));
    press(water);
    moveTo(water + QPoint(30, 10));
    EXPECT_EQ(system.asked, QList<Qt::Edges>{Qt::Edges()});
    QTest::mouseRelease(handle, Qt::LeftButton, {}, water + QPoint(30, 10));
}

TEST(WorldMapView, PressingOnTheCardIsNoClickOnTheMap) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.cityPoint(city("Mumbai")).toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Mumbai");
    CityCard* card = map.card();
    // Its empty corner: the panel's top right, inside the padding.
    const QPoint corner = card->panelRect().topRight() + QPoint(-4, 4);
    QTest::mouseClick(card, Qt::LeftButton, {}, corner);
    h.settle();
    EXPECT_EQ(map.state().pinned(), &city("Mumbai")) << "a click on water would have unpinned";
}

TEST(WorldMapView, RepaintsOnlyWhenTheShownCityChanges) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    PaintCounter counter;
    map.installEventFilter(&counter);
    const QPointF tokyo = map.cityPoint(city("Tokio"));
    h.moveTo(tokyo);
    ASSERT_EQ(h.cardCity(), "Tokio");
    // Repaints reach the window on its next frame, a few milliseconds later.
    auto settleFrames = [&] {
        h.settle();
        QTest::qWait(40);
    };
    settleFrames();
    ASSERT_GT(counter.paints, 0) << "the new city's highlight is painted";
    counter.paints = 0;
    counter.painted = {};
    for (int i = 1; i <= 5; ++i) {
        h.moveTo(tokyo + QPointF(i % 3, 1));
        settleFrames();
    }
    EXPECT_EQ(counter.paints, 0) << "the same city under the pointer repaints nothing";

    // A tick within the same ten seconds leaves the layers alone.
    h.advance(1);
    settleFrames();
    EXPECT_FALSE(counter.painted.intersects(QRect(map.cityPoint(city("Berlin")).toPoint(), QSize(2, 2))));
}

TEST(WorldMapView, MarksTheClocksCitiesAndFollowsTheList) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    EXPECT_EQ(map.clockMarks().size(), 1) << "the default clock's city";
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.cityPoint(city("Mumbai")).toPoint());
    h.settle();
    ASSERT_TRUE(map.card());
    map.card()->addAsClock();
    h.settle();
    EXPECT_EQ(map.clockMarks().value(city("Mumbai").id()), int(h.model->settings().clocks.size()));
    EXPECT_EQ(h.cardCity(), "Mumbai") << "adding keeps the card";
}

// The computer moves from Berlin to Tokyo with the map open: the local
// clock's badge moves along at once, and a pinned card on either city tells
// the new truth about it.
TEST(WorldMapView, AZoneChangeMovesTheLocalClocksBadgeAndTheCardsLine) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    ASSERT_TRUE(h.model->settings().clocks[0].timeZoneID.isEmpty()) << "the default clock is the local one";
    const double g = skyScale(map.mapRect().width()).g;
    // Inside the badge's red disc, clear of its number.
    auto badged = [&](const char* name) {
        const QColor c = h.pixel((map.cityPoint(city(name)) + QPointF(-4.5 * g, 0)).toPoint());
        return c.red() > 200 && c.green() < 120 && c.blue() < 140;
    };
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.cityPoint(city("Tokio")).toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Tokio");
    ASSERT_EQ(map.card()->alreadyText(), std::nullopt);
    ASSERT_EQ(map.clockMarks().value(city("Berlin").id()), 1);
    ASSERT_TRUE(badged("Berlin"));
    ASSERT_FALSE(badged("Tokio"));

    h.zones.setZone(QTimeZone("Asia/Tokyo"));
    h.zoneWatcher->announce();
    h.settle();
    EXPECT_EQ(map.clockMarks().value(city("Tokio").id()), 1);
    EXPECT_FALSE(map.clockMarks().contains(city("Berlin").id()));
    EXPECT_TRUE(badged("Tokio"));
    EXPECT_FALSE(badged("Berlin"));
    EXPECT_EQ(map.card()->alreadyText(), QStringLiteral("Bereits als Uhr 1 eingerichtet"));
    EXPECT_EQ(map.card()->clockButton()->text(), "Optionen");

    // Berlin's card, pinned, as the computer moves back.
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.cityPoint(city("Berlin")).toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Berlin");
    EXPECT_EQ(map.card()->alreadyText(), std::nullopt);
    h.zones.setZone(QTimeZone("Europe/Berlin"));
    h.zoneWatcher->announce();
    h.settle();
    EXPECT_EQ(map.card()->alreadyText(), QStringLiteral("Bereits als Uhr 1 eingerichtet"));
    EXPECT_TRUE(badged("Berlin"));
    EXPECT_FALSE(badged("Tokio"));
}

namespace {

// Each channel of `mid` lies strictly between those of `from` and `to`
// (where they differ).
bool between(const QColor& from, const QColor& mid, const QColor& to) {
    auto inside = [](int a, int m, int b) { return a == b ? m == a : (m - a) * (b - m) > 0; };
    return inside(from.red(), mid.red(), to.red()) && inside(from.green(), mid.green(), to.green()) &&
           inside(from.blue(), mid.blue(), to.blue()) && from != to;
}

}  // namespace

TEST(WorldMapView, TheCardEasesInSlidesBetweenCitiesAndEasesOut) {
    MapHarness h;
    WorldMapView& map = h.makeMap();
    const QPointF tokyo = map.cityPoint(city("Tokio"));
    const QPointF berlin = map.cityPoint(city("Berlin"));
    EXPECT_FALSE(map.isAnimating());

    // Easing in over 0.12 s: nothing of the card at first, then part of it.
    QTest::mouseMove(&map, tokyo.toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Tokio");
    // The panel's lower right corner is plain panel, away from text and button.
    const QPoint probe = h.panel().bottomRight() - QPoint(8, 8);
    const QColor mapBelow = h.pixel(probe);
    EXPECT_TRUE(map.isAnimating());
    EXPECT_EQ(map.cardOpacity(), 0.0);
    h.frameAfter(60);
    EXPECT_DOUBLE_EQ(map.cardOpacity(), CardMotion::easeOut(0.5));
    EXPECT_GT(map.cardOpacity(), 0.5) << "ease-out runs ahead of a linear fade";
    const QColor halfway = h.pixel(probe);
    h.frameAfter(60);
    EXPECT_EQ(map.cardOpacity(), 1.0);
    EXPECT_FALSE(map.isAnimating()) << "no frames once the card stands still";
    const QColor card = h.pixel(probe);
    EXPECT_TRUE(between(mapBelow, halfway, card))
        << mapBelow.name().toStdString() << " " << halfway.name().toStdString() << " " << card.name().toStdString();

    // To Berlin: the card shows Berlin at once and slides there in 0.12 s.
    const QPoint fromTopLeft = map.card()->pos();
    QTest::mouseMove(&map, berlin.toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Berlin");
    EXPECT_EQ(map.card()->pos(), fromTopLeft);
    h.frameAfter(60);
    const QPoint mid = map.card()->pos();
    h.frameAfter(60);
    const QPoint toTopLeft = map.card()->pos();
    EXPECT_FALSE(map.isAnimating());
    EXPECT_LT(toTopLeft.x(), mid.x());
    EXPECT_LT(mid.x(), fromTopLeft.x());
    EXPECT_EQ(map.cardOpacity(), 1.0);

    // Off to sea: after the hide's 0.35 s it eases out over 0.15 s, still
    // showing Berlin, and is gone with no timer left running.
    QTest::mouseMove(&map, (berlin + QPointF(0, 120)).toPoint());
    h.settle();
    h.timers.advance(MapHoverState::kHideDelayMs);
    h.settle();
    ASSERT_EQ(h.cardCity(), "Berlin");
    EXPECT_TRUE(map.isAnimating());
    h.frameAfter(75);
    EXPECT_DOUBLE_EQ(map.cardOpacity(), 1.0 - CardMotion::easeOut(0.5));
    EXPECT_EQ(map.card()->city().name, "Berlin");
    h.frameAfter(75);
    EXPECT_EQ(h.cardCity(), "-");
    EXPECT_FALSE(map.isAnimating());

    // A click shows the card at once, without easing.
    QTest::mouseClick(&map, Qt::LeftButton, {}, tokyo.toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Tokio");
    EXPECT_EQ(map.cardOpacity(), 1.0);
    EXPECT_FALSE(map.isAnimating());
}

// After "Hinzufügen" the card gains its already-a-clock line; at the right
// edge (the card flipped to the left of the dot) and the bottom edge it must
// move to stay inside the map.
TEST(WorldMapView, AGrowingCardIsPlacedAnew) {
    MapHarness h;
    WorldMapView& map = h.makeMap({620, 245});
    const WorldCity& suva = city("Suva");
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.cityPoint(suva).toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Suva");
    auto expected = [&] {
        const QPointF at = cardPosition(QSizeF(h.panel().size()), map.cityPoint(suva) - map.mapRect().topLeft(),
                                        map.mapRect().size());
        return QRect((map.mapRect().topLeft() + at).toPoint(), h.panel().size());
    };
    const QRect before = h.panel();
    EXPECT_EQ(before, expected());
    EXPECT_LE(before.right(), map.cityPoint(suva).x() - 14) << "flipped to the left of the dot";
    EXPECT_EQ(before.bottom() + 1, int(map.mapRect().bottom()) - 4) << "held up by the bottom edge";

    map.card()->addAsClock();
    h.settle();
    const QRect after = h.panel();
    ASSERT_TRUE(map.card()->alreadyText());
    EXPECT_GT(after.height(), before.height());
    EXPECT_EQ(after, expected());
    EXPECT_EQ(after.bottom() + 1, int(map.mapRect().bottom()) - 4);
    EXPECT_LE(after.right(), map.cityPoint(suva).x() - 14);
}

// On a map lower than the card, the card hangs over the map's top edge; what
// lies outside the rounded frame is cut off, shadow included.
TEST(WorldMapView, TheCardIsCutToTheRoundedFrame) {
    MapHarness h;
    WorldMapView& map = h.makeMap({300, 400});
    const QPointF accra = map.cityPoint(city("Accra"));
    const QPoint aboveMap(int(accra.x()) + 60, int(map.mapRect().top()) - 3);
    const QColor outside = h.pixel(aboveMap);
    // Also while it fades in, drawn through its opacity effect.
    QTest::mouseMove(&map, accra.toPoint());
    h.settle();
    h.frameAfter(60);
    ASSERT_EQ(h.cardCity(), "Accra");
    ASSERT_LT(map.cardOpacity(), 1.0);
    EXPECT_EQ(h.pixel(aboveMap), outside) << "the fading card shows outside the frame";
    QTest::mouseClick(&map, Qt::LeftButton, {}, accra.toPoint());
    h.settle();
    ASSERT_EQ(h.cardCity(), "Accra");
    ASSERT_LT(h.panel().top(), map.mapRect().top()) << "the card is taller than the map";
    EXPECT_EQ(h.pixel(aboveMap), outside) << "the card shows outside the frame";
    const QRegion shown = map.card()->mask().translated(map.card()->pos());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(QRegion(map.mapRect().toAlignedRect()).contains(shown.boundingRect()));
    // Inside the frame the card is drawn.
    const QPoint inside(aboveMap.x(), int(map.mapRect().top()) + 12);
    EXPECT_NE(h.pixel(inside), outside);
}

namespace {

// The notice of missing data lies inside the map, covers no city's dot or
// badge, and is drawn: light text on its plate.
void expectHintClearOfCities(WorldMapView& map, const std::string& what) {
    const QRectF hint = map.dataHintRect();
    ASSERT_FALSE(hint.isEmpty()) << what;
    EXPECT_TRUE(map.mapRect().contains(hint)) << what;
    const double badge = 6.5 * skyScale(map.mapRect().width()).g;
    for (const WorldCity& c : WorldCity::all()) {
        const QPointF at = map.cityPoint(c);
        EXPECT_FALSE(hint.adjusted(-badge, -badge, badge, badge).contains(at))
            << what << ": the notice covers " << c.name.toStdString();
    }
    const QImage image = map.grab(hint.toAlignedRect()).toImage();
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 160 && c.green() > 160 && c.blue() > 160) ++light;
        }
    EXPECT_GT(light, 60) << what << ": no text on the notice";
}

}  // namespace

TEST(WorldMapView, SaysWhyItsDataIsMissing) {
    using S = ResourceState;
    const struct {
        S land, borders, cities;
        const char* hint;
    } cases[] = {
        {S::ok, S::ok, S::ok, ""},
        {S::missing, S::ok, S::ok, "Kartendaten unvollständig: land.bin fehlt"},
        {S::ok, S::unreadable, S::missing, "Kartendaten unvollständig: borders.bin ist unlesbar, cities.tsv fehlt"},
        {S::missing, S::missing, S::unreadable,
         "Kartendaten unvollständig: land.bin fehlt, borders.bin fehlt, cities.tsv ist unlesbar"},
        {S::tooLarge, S::ok, S::tooLarge, "Kartendaten unvollständig: land.bin ist zu groß, cities.tsv ist zu groß"},
    };
    for (const auto& c : cases) EXPECT_EQ(mapDataHint(c.land, c.borders, c.cities), QString::fromUtf8(c.hint));

    // The fixture folder holds a catalogue but no shapes: the view says so,
    // in light text on the sea, where it covers no city, at every size.
    MapHarness h;
    WorldMapView& map = h.makeMap();
    const QString expected = QStringLiteral("Kartendaten unvollständig: land.bin fehlt, borders.bin fehlt");
    EXPECT_EQ(mapDataHint(), expected);
    EXPECT_EQ(map.accessibleDescription(), expected);
    for (const QSize size : {QSize(900, 420), QSize(600, 300), QSize(1400, 600)}) {
        h.host.resize(size);
        map.setGeometry(h.host.rect());
        h.settle();
        expectHintClearOfCities(map, std::to_string(size.width()));
    }
}

