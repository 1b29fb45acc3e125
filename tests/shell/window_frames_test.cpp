/*
 * Tests the pure frame geometry of the clock and settings windows. restoreFrame turns a stored
 * left, top, width and height plus the current screens into either a frame or a request to centre
 * with an optional size. saveFrame rounds a frame into those stored values relative to the first
 * screen, and the round-trip test ties the two together. squareFrame, keepOnScreen,
 * placeSettingsWindow and toWindowRect are each checked against expected rectangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/WindowFrames.h"

using namespace corvane;

namespace {
// The second screen starts where the first ends, at x 1920, and is 1024 high, so the union of the
// two spans x 0 to 3200 and y 0 to 1080.
const QRectF kScreen(0, 0, 1920, 1080);
const QRectF kSecond(1920, 0, 1280, 1024);
// Two monitors of 800 pixels side by side, and a shorter one beside the first.
const QRectF kLeft(0, 0, 800, 800);
const QRectF kRight(800, 0, 800, 800);
const QRectF kShortRight(800, 0, 800, 600);
}  // namespace

// With the second argument true and nothing stored, a 460 by 460 size comes back to centre. With
// it false, centring comes with no size at all.
TEST(RestoreFrame, WithoutStoredFrameCentresDefaultOrSquareWindow) {
    const RestoredFrame single = restoreFrame({}, true, {kScreen});
    EXPECT_TRUE(single.centre);
    ASSERT_TRUE(single.size);
    EXPECT_EQ(*single.size, QSizeF(460, 460));

    // Any one value missing counts as no stored frame.
    const RestoredFrame partial = restoreFrame({10.0, 10.0, 800.0, std::nullopt}, false, {kScreen});
    EXPECT_TRUE(partial.centre);
    EXPECT_FALSE(partial.size);
}

// Every case runs with the second argument false, so no expected value depends on the 460 square
// size.
TEST(RestoreFrame, Table) {
    struct Case {
        const char* what;
        StoredFrame stored;
        QList<QRectF> screens;
        bool centre;
        QRectF frame;  // the frame when not centred, else (0, 0, w, h) for the size
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Worked values: "off the right edge" ends at 3800 past the union's 3200, so left becomes 3200
    // - 800 = 2400. "Partly off the right one" ends at 2000 past 1600, so left becomes 600. "Grab
    // strip partly visible" starts at -50 and is moved to 0.
    const Case cases[] = {
        {"plain", {100.0, 50.0, 800.0, 500.0}, {kScreen}, false, {100, 50, 800, 500}},
        {"too small is raised to the minimum", {100.0, 50.0, 200.0, 100.0}, {kScreen}, false, {100, 50, 360, 300}},
        {"taller than all screens is cut to their union", {0.0, 0.0, 800.0, 5000.0}, {kScreen, kSecond}, false,
         {0, 0, 800, 1080}},
        {"on a second screen that still exists", {2000.0, 100.0, 800.0, 500.0}, {kScreen, kSecond}, false,
         {2000, 100, 800, 500}},
        {"on a screen since removed", {2000.0, 100.0, 800.0, 500.0}, {kScreen}, true, {0, 0, 800, 500}},
        {"grab strip just off the top", {100.0, -70.0, 800.0, 500.0}, {kScreen}, true, {0, 0, 800, 500}},
        // Only what no screen shows moves or is cut.
        {"grab strip partly visible", {100.0, -50.0, 800.0, 500.0}, {kScreen}, false, {100, 0, 800, 500}},
        {"taller than the room below its top", {0.0, 520.0, 800.0, 1000.0}, {QRectF(0, 0, 1600, 1000)}, false,
         {0, 0, 800, 1000}},
        {"off the right edge of the last screen", {3000.0, 100.0, 800.0, 500.0}, {kScreen, kSecond}, false,
         {2400, 100, 800, 500}},
        {"as tall as the first screen, opening on the lower second", {2000.0, 0.0, 800.0, 1080.0},
         {kScreen, kSecond}, false, {2000, 0, 800, 1024}},
        {"mostly on the second screen", {1800.0, 100.0, 800.0, 500.0}, {kScreen, kSecond}, false,
         {1800, 100, 800, 500}},
        {"across two screens side by side", {200.0, 100.0, 1200.0, 700.0}, {kLeft, kRight}, false,
         {200, 100, 1200, 700}},
        {"across two screens, partly off the right one", {1000.0, 100.0, 1000.0, 700.0}, {kLeft, kRight}, false,
         {600, 100, 1000, 700}},
        {"across two screens, below the shorter one", {200.0, 100.0, 1200.0, 700.0}, {kLeft, kShortRight}, false,
         {200, 0, 1200, 600}},
        {"on the taller of two, below the shorter one", {100.0, 100.0, 600.0, 700.0}, {kLeft, kShortRight}, false,
         {100, 100, 600, 700}},
        {"wider than both screens together", {-300.0, 50.0, 2000.0, 500.0}, {kLeft, kRight}, false,
         {0, 50, 1600, 500}},
        {"negative size", {100.0, 50.0, -5000.0, -1.0}, {kScreen}, false, {100, 50, 360, 300}},
        {"absurdly far away", {1e300, -1e300, 800.0, 500.0}, {kScreen}, true, {0, 0, 800, 500}},
        {"not finite", {inf, 10.0, 800.0, 500.0}, {kScreen}, true, {0, 0, 800, 500}},
        // With no screen the union is empty, so the size falls to the minimum.
        {"no screens at all", {100.0, 50.0, 800.0, 500.0}, {}, true, {0, 0, 360, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RestoredFrame r = restoreFrame(c.stored, false, c.screens);
        EXPECT_EQ(r.centre, c.centre);
        // When centred only the size is compared, since the position is left to the caller.
        if (c.centre) {
            ASSERT_TRUE(r.size);
            EXPECT_EQ(*r.size, c.frame.size());
        } else {
            EXPECT_EQ(r.frame, c.frame);
        }
    }
}

// Shows that a stored top is relative to the first screen in the list, not to the union of the
// screens.
TEST(RestoreFrame, TopIsMeasuredFromTheFirstScreen) {
    // The first screen stands lower than the second: the stored top is relative to it.
    const QRectF first(0, 200, 1920, 1080);
    const RestoredFrame r = restoreFrame({100.0, 30.0, 800.0, 500.0}, false, {first, kSecond});
    EXPECT_FALSE(r.centre);
    EXPECT_EQ(r.frame.top(), 230);
}

TEST(SaveFrame, RoundsHalvesAwayFromZeroAndIsRelativeToTheFirstScreen) {
    // Halves round away from zero, so -10.5 becomes -11. The top 250.5 minus the screen's 200
    // gives 50.5, which becomes 51. The width 800.4 becomes 800 and the height 499.5 becomes 500.
    const SavedFrame s = saveFrame(QRectF(-10.5, 250.5, 800.4, 499.5), QRectF(0, 200, 1920, 1080));
    EXPECT_EQ(s.left, -11);
    EXPECT_EQ(s.top, 51);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 500);
    // Without a screen the window's own frame is the reference.
    EXPECT_EQ(saveFrame(QRectF(5, 7, 100, 100), std::nullopt).top, 0);
}

// A frame with whole-number values on one screen must survive saving and restoring unchanged.
TEST(SaveAndRestore, RoundTripKeepsTheFrame) {
    const QRectF frame(300, 120, 900, 600);
    const SavedFrame s = saveFrame(frame, kScreen);
    const RestoredFrame r = restoreFrame({s.left, s.top, s.width, s.height}, false, {kScreen});
    EXPECT_FALSE(r.centre);
    EXPECT_EQ(r.frame, frame);
}

TEST(SquareFrame, KeepsTopLeftAndRespectsMinimum) {
    // A 460 high frame gives a 460 square. A 300 high one is raised to the 360 minimum.
    EXPECT_EQ(squareFrame(QRectF(10, 20, 760, 460)), QRectF(10, 20, 460, 460));
    EXPECT_EQ(squareFrame(QRectF(10, 20, 500, 300)), QRectF(10, 20, 360, 360));
}

TEST(KeepOnScreen, Table) {
    const QRectF v(0, 30, 1920, 1000);  // a panel at the top, bottom at 1030
    struct Case {
        const char* what;
        QRectF in, out;
    };
    // Worked values: 1800 + 400 = 2200 overshoots 1920, so left becomes 1520. 900 + 400 = 1300
    // overshoots the bottom at 1030, so top becomes 630.
    const Case cases[] = {
        {"inside stays", {100, 100, 400, 400}, {100, 100, 400, 400}},
        {"off the right edge", {1800, 100, 400, 400}, {1520, 100, 400, 400}},
        {"below the bottom", {100, 900, 400, 400}, {100, 630, 400, 400}},
        {"left of the area", {-50, 100, 400, 400}, {0, 100, 400, 400}},
        {"under the top panel", {100, 0, 400, 400}, {100, 30, 400, 400}},
        {"larger than the area ends at its top left", {500, 500, 3000, 2000}, {0, 30, 3000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keepOnScreen(c.in, v), c.out);
    }
}

// The settings window is 940 by 640 and sits 12 pixels from the main window. On the right that
// gives 100 + 760 + 12 = 872. On the left it gives 1700 - 12 - 940 = 748. At the edge it gives
// 2560 - 940 = 1620. The pulled-up top is 1400 - 640 = 760.
TEST(PlaceSettingsWindow, RightThenLeftThenEdge) {
    const QRectF v(0, 0, 2560, 1400);
    struct Case {
        const char* what;
        QRectF main, expected;
    };
    const Case cases[] = {
        {"to the right, tops aligned", {100, 200, 760, 460}, {872, 200, 940, 640}},
        {"to the left when the right has no room", {1700, 200, 760, 460}, {748, 200, 940, 640}},
        {"at the right edge when neither side has room", {800, 200, 1000, 460}, {1620, 200, 940, 640}},
        {"top pulled up so the bottom stays inside", {100, 1000, 760, 300}, {872, 760, 940, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placeSettingsWindow(c.main, v), c.expected);
    }
    // A visible area smaller than the window shrinks it to the area.
    EXPECT_EQ(placeSettingsWindow(QRectF(0, 0, 300, 300), QRectF(0, 0, 800, 600)), QRectF(0, 0, 800, 600));
}

// Coordinates are clamped to ±1,000,000 and rounded with halves away from zero, so 10.5 becomes 11
// and -10.5 becomes -11. A negative height rises to 1, and NaN values give the rectangle (0, 0, 1,
// 1).
TEST(ToWindowRect, ClampsBeforeConverting) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(toWindowRect(QRectF(10.5, -10.5, 100.4, 99.6)), QRect(11, -11, 100, 100));
    const QRect huge = toWindowRect(QRectF(1e300, -1e300, 1e300, -5));
    EXPECT_EQ(huge.left(), 1'000'000);
    EXPECT_EQ(huge.top(), -1'000'000);
    EXPECT_EQ(huge.width(), 1'000'000);
    EXPECT_EQ(huge.height(), 1);
    EXPECT_EQ(toWindowRect(QRectF(nan, nan, nan, nan)), QRect(0, 0, 1, 1));
}
