#include <QApplication>
#include <gtest/gtest.h>

// Tests that paint or show widgets need a QApplication; the offscreen platform keeps them
// headless. A test program that needs other screens names the offscreen platform with
// its configuration file.
int main(int argc, char** argv) {
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen:")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
