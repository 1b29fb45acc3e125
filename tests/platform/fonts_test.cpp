#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <thread>

#include "platform/Fonts.h"

using namespace corvane;
using namespace Qt::StringLiterals;

// The default's generic name, and another system's default where it is
// missing, are drawn in the family fontconfig chose as the desktop's
// sans-serif; every other name is left to the caller, installed or not.
TEST(Fonts, TheDefaultIsDrawnInTheDesktopsSansSerif) {
    const QStringList families = QFontDatabase::families();
    const QString sans = platformDefaultFontFamily();
    ASSERT_TRUE(families.contains(sans)) << sans.toStdString();
    EXPECT_NE(sans, desktopSansName());

    const auto installed = [&families](const QString& family) { return families.contains(family); };
    const auto none = [](const QString&) { return false; };
    const auto all = [](const QString&) { return true; };
    struct Case {
        QString stored;
        QString whereMissing;    // Helvetica Neue not installed
        QString whereInstalled;  // Helvetica Neue installed
    };
    const Case cases[] = {
        {u"sans-serif"_s, sans, sans},
        {u"Sans Serif"_s, sans, sans},  // how Qt names the generic family
        {u"SANS"_s, sans, sans},
        {u"Helvetica Neue"_s, sans, u"Helvetica Neue"_s},
        {u"helvetica neue"_s, u"helvetica neue"_s, u"helvetica neue"_s},
        {u" sans-serif"_s, u" sans-serif"_s, u" sans-serif"_s},
        {u"sans-serif-condensed"_s, u"sans-serif-condensed"_s, u"sans-serif-condensed"_s},
        {u"Gibt Es Nicht"_s, u"Gibt Es Nicht"_s, u"Gibt Es Nicht"_s},
        {families.front(), families.front(), families.front()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(fontFamilyToDraw(c.stored, none), c.whereMissing);
        EXPECT_EQ(fontFamilyToDraw(c.stored, all), c.whereInstalled);
        EXPECT_EQ(fontFamilyToDraw(c.stored, installed),
                  installed(u"Helvetica Neue"_s) ? c.whereInstalled : c.whereMissing);
    }
}

// Only the GUI thread can ask the font database; once it has, its answer
// holds on every thread.
TEST(Fonts, TheGuiThreadsAnswerHoldsEverywhere) {
    const QString onGui = platformDefaultFontFamily();
    QString offGui;
    std::thread([&] { offGui = platformDefaultFontFamily(); }).join();
    EXPECT_EQ(offGui, onGui);
    EXPECT_EQ(desktopSansName(), u"sans-serif"_s);
}
