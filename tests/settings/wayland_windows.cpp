// Windows of the settings natively on Wayland, in a compositor that
// wayland_windows.sh starts: the program's own windows come and go there in
// ways no other platform shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTest>

#include "DisplayHost.h"
#include "TestWait.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/ClocksCard.h"
#include "settings/kit/ColorButton.h"

using namespace corvane;
using namespace corvane::testing;

// Dial button, colour swatch, Esc, and the swatch again: the dialog opens
// each time and stays, while the panel is held for it and comes back after.
TEST(NativeWayland, TheFaceColourDialogOpensEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    DisplayHost h;
    AppModel& m = h.start(withClocks({clockIn("Asia/Tokyo")}));
    auto* card = h.show(new ClocksCard(m));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.host));
    ClockDesignButton* button = card->row(0)->designButton();
    button->openPanel();
    ClockDesignPanel* panel = button->panel();
    ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible(); }, 5000));
    for (const int round : {1, 2, 3}) {
        SCOPED_TRACE("round " + std::to_string(round));
        panel->colorButton()->click();
        QColorDialog* dialog = panel->colorButton()->dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return dialog->isVisible(); }, 5000));
        // Still there once whatever the window system had queued is in.
        QTest::qWait(500);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(panel->isHeld());
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return !dialog->isVisible(); }, 5000));
        EXPECT_TRUE(test::waitUntil([&] { return panel->isVisible() && !panel->isHeld(); }, 5000));
    }
    panel->hide();
}

int main(int argc, char** argv) {
    // The platform the script chose (wayland), not the offscreen one of the
    // other tests.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
