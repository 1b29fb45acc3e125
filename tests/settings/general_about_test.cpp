// The general and about pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QLineEdit>
#include <QTextEdit>

#include "SettingsHarness.h"
#include "platform/FileManager.h"
#include "settings/AboutPage.h"
#include "settings/kit/Bindings.h"
#include "shell/components/Card.h"
#include "shell/components/Icons.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using namespace corvane::testing;

// A table of label and member-pointer pairs lets one loop check all four boxes: the box found by
// its label must match the model, and a click must flip that field alone. The expected value is a
// copy of the whole settings with just this field negated, so a click that also touched another
// field fails the comparison. Toggling the field again through the model must then bring the box
// back in step with the settings.
TEST(GeneralPage, EachToggleWritesItsOwnField) {
    SettingsHarness h;
    h.open(SettingsCategory::general);
    const struct {
        const char* label;
        bool AppSettings::*field;
    } rows[] = {{"Namen des angemeldeten Benutzers verwenden", &AppSettings::useSystemUserName},
                {"Begrüßung anzeigen", &AppSettings::showGreeting},
                {"Datum anzeigen", &AppSettings::showDate},
                {"Immer im Vordergrund", &AppSettings::topmost}};
    for (const auto& row : rows) {
        QCheckBox* box = h.find<QCheckBox>(QString::fromUtf8(row.label));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), h.model->settings().*row.field) << row.label;
        AppSettings expected = h.model->settings();
        expected.*row.field = !(expected.*row.field);
        h.click(box);
        EXPECT_EQ(h.model->settings(), expected) << row.label;
        // A change from elsewhere (the pin in the clock window) shows here.
        h.model->editSettings([&](AppSettings& s) { s.*row.field = !(s.*row.field); });
        h.settle();
        EXPECT_EQ(box->isChecked(), h.model->settings().*row.field) << row.label;
    }
}

TEST(GeneralPage, NameIsCutAt40CharactersWhileTypingOrPasting) {
    SettingsHarness h;
    AppSettings s = SettingsHarness::quietSettings();
    s.useSystemUserName = false;
    s.userName = QString();
    h.open(s, SettingsCategory::general);
    // The field is found by the name "Benutzername" and must be visible, because useSystemUserName
    // is false in these settings.
    QLineEdit* name = h.find<QLineEdit>(QStringLiteral("Benutzername"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->isVisible());

    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Jo"));
    h.settle();
    EXPECT_EQ(h.model->settings().userName, QStringLiteral("Jo"));
    EXPECT_TRUE(h.model->greetingText().contains(QStringLiteral("Jo")));

    // Typed one by one, 47 characters leave 40 in the field and in the name.
    QTest::keyClicks(name, QString(45, u'x'));
    h.settle();
    // The expected text is the two letters already typed plus 38 of the 45 x's, so the limit of 40
    // covers the whole field and not just the latest batch of keystrokes: 2 + 45 = 47 typed, 2 +
    // 38 = 40 kept.
    EXPECT_EQ(name->text(), QStringLiteral("Jo") + QString(38, u'x'));
    EXPECT_EQ(h.model->settings().userName, name->text());

    // Pasted: 45 decomposed "é" keep 40 of them whole.
    const QString e = QStringLiteral("e\u0301");
    name->clear();
    QApplication::clipboard()->setText(e.repeated(45));
    name->paste();
    h.settle();
    // Each "e" plus combining accent is two UTF-16 units, so 45 of them are 90 units. A cut by
    // units at 40 would keep only 20 accented letters. Expecting 40 whole ones shows the limit
    // counts characters with their marks, and no accent is split from its letter.
    EXPECT_EQ(h.model->settings().userName, e.repeated(40));
    EXPECT_EQ(name->text(), e.repeated(40));
    // Pasting must leave focus in the field, so the key click that follows goes to it.
    EXPECT_TRUE(name->hasFocus());

    // Typing a 41st character leaves the name as it was.
    QTest::keyClicks(name, QStringLiteral("x"));
    h.settle();
    EXPECT_EQ(h.model->settings().userName, e.repeated(40));

    // Emptied, the name is empty.
    name->selectAll();
    // Selecting everything before one Backspace clears the field in a single edit, which must
    // store an empty name.
    QTest::keyClick(name, Qt::Key_Backspace);
    h.settle();
    EXPECT_EQ(h.model->settings().userName, QString());
}

// With the system name in use, the caption shows the detected given name and the field is hidden.
// Clicking the box swaps them, and the field shows the stored "Bleibt", which stayed in the
// settings the whole time.
TEST(GeneralPage, DetectedNameReplacesTheFieldWhileTheSystemNameIsUsed) {
    SettingsHarness h;
    AppSettings s = SettingsHarness::quietSettings();
    s.useSystemUserName = true;
    s.userName = QStringLiteral("Bleibt");
    h.open(s, SettingsCategory::general);
    Caption* detected = nullptr;
    for (Caption* c : h.page()->findChildren<Caption*>())
        if (c->text().startsWith(QStringLiteral("Erkannt"))) detected = c;
    ASSERT_NE(detected, nullptr);
    // The caption wraps systemGivenName in German quotation marks after "Erkannt:".
    EXPECT_EQ(detected->text(), QStringLiteral("Erkannt: „%1“").arg(h.model->systemGivenName()));
    QLineEdit* name = h.find<QLineEdit>(QStringLiteral("Benutzername"));
    EXPECT_TRUE(detected->isVisible());
    EXPECT_FALSE(name->isVisible());

    h.click(h.find<QCheckBox>(QStringLiteral("Namen des angemeldeten Benutzers verwenden")));
    EXPECT_FALSE(detected->isVisible());
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Bleibt")) << "the stored name stayed while unused";
}

TEST(GeneralPage, StorageCardRevealsTheFileAndShowsTheLastSaveError) {
    SettingsHarness h;
    h.open(SettingsCategory::general);
    std::vector<QString> revealed;
    // The recorder replaces the file-manager call, so the click stores the path instead of opening
    // anything. It is replaced by an empty function right after the click, before any ASSERT can
    // end the test early.
    replaceShowInFileManager([&](const QString& path) { revealed.push_back(path); });
    h.click(h.find<ThemedButton>(QStringLiteral("Im Dateimanager zeigen")));
    replaceShowInFileManager({});
    EXPECT_EQ(revealed, std::vector<QString>{h.settingsFile()});
    QTextEdit* path = h.page()->findChild<QTextEdit*>();
    ASSERT_NE(path, nullptr);
    // The read-only text box shows the same path that the reveal button passed on.
    EXPECT_EQ(path->toPlainText(), h.settingsFile());
    EXPECT_TRUE(path->isReadOnly());
    // The line above the path names no container this system does not have.
    QStringList captions;
    for (Caption* c : h.page()->findChildren<Caption*>()) captions << c->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Einstellungen werden hier gespeichert:"))) << captions.join(u'|').toStdString();
    for (const QString& c : captions) EXPECT_FALSE(c.contains(QStringLiteral("Container"))) << c.toStdString();

    WarningText* status = h.page()->findChild<WarningText*>();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isVisible());
    // A directory where the file should be: the next save fails.
    QFile::remove(h.settingsFile());
    ASSERT_TRUE(QDir().mkpath(h.settingsFile() + "/blockiert"));
    h.model->editSettings([](AppSettings& s) { s.showDate = !s.showDate; });
    h.advance(1.0);
    h.settleWrites();
    ASSERT_TRUE(h.model->saveStatusText().has_value());
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), *h.model->saveStatusText());
}

TEST(AboutPage, VersionFallsBackPerValue) {
    const struct {
        std::optional<QString> shortVersion, build;
        const char* expected;
    } cases[] = {
        {QStringLiteral("2.3"), QStringLiteral("17"), "Version 2.3 (17)"},
        {std::nullopt, std::nullopt, "Version 2.0 (1)"},
        {QString(), QStringLiteral("9"), "Version 2.0 (9)"},
        {QStringLiteral("0.1.0"), std::nullopt, "Version 0.1.0 (1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(aboutVersionText(c.shortVersion, c.build), QString::fromUtf8(c.expected));
    EXPECT_EQ(copyrightLine(2026), QStringLiteral("Copyright © 2026 %1. Alle Rechte vorbehalten.").arg(Maker::name()));
    EXPECT_TRUE(QUrl(Maker::webUrl()).isValid());
    EXPECT_EQ(QUrl(Maker::webUrl()).scheme(), QStringLiteral("https"));
}

TEST(AboutPage, ShowsFeaturesInOrderAndTheCurrentYear) {
    SettingsHarness h;
    h.open(SettingsCategory::about);
    const AppSettings before = h.model->settings();
    const char* features[] = {"Kostenlos – ohne Abo, ohne In-App-Käufe",
                              "Keine Werbung",
                              "Keine Datensammlung, kein Tracking",
                              "Funktioniert vollständig offline",
                              "Bis zu 24 Weltuhren mit eigener Zeitzone",
                              "Weltkarte mit über 900 Städten, Tag und Nacht live",
                              "4 Wecker, 2 Countdowns, 2 Stoppuhren",
                              "Widget für den Schreibtisch",
                              "8 Zifferblätter, eigene Bilder, 72 Farben"};
    QWidget* list = nullptr;
    // The feature list is found by its accessible name "Funktionen". Its labels are sorted by
    // their y position, so the check compares the order on screen, not the order the children were
    // created in.
    for (QWidget* w : h.page()->findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("Funktionen")) list = w;
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<int, QString>> shown;
    for (ThemedLabel* l : list->findChildren<ThemedLabel*>()) shown.emplace_back(l->y(), l->text());
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), std::size(features));
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].second, QString::fromUtf8(features[i]));
    // This loop checks only that the icon set holds each symbol name. It does not check which
    // label uses which icon.
    for (const char* symbol : {"gift", "nosign", "hand.raised", "wifi.slash", "globe", "map", "alarm",
                               "square.grid.2x2", "paintpalette"})
        EXPECT_TRUE(icons::has(QString::fromLatin1(symbol))) << symbol;

    bool copyright = false;
    for (QLabel* l : h.page()->findChildren<QLabel*>())
        if (l->text() == copyrightLine(QDate::currentDate().year())) copyright = true;
    EXPECT_TRUE(copyright);
    // The settings are compared with a copy taken before the page was opened, so opening the page
    // alone must change no setting.
    EXPECT_EQ(h.model->settings(), before) << "the page writes nothing";
}

TEST(GeneralPage, AnUnbrokenThirtyLetterNameKeepsTwoColumnsAndWrapsInItsOwn) {
    // Typed into the name field, or read from the account as the given name:
    // either way the name shows in a label of the personal card.
    const QString name(30, u'W');
    // The same 30-letter word is checked once typed into the field and once read from the account,
    // at 940×640. In the detected case, the given name is the first word of h.names' first entry.
    for (bool systemName : {false, true}) {
        SCOPED_TRACE(systemName ? "detected name" : "typed name");
        SettingsHarness h;
        h.names = {systemName ? name + QStringLiteral(" Schmidt") : QStringLiteral("Anna Schmidt"), QStringLiteral("w")};
        AppSettings s = SettingsHarness::quietSettings();
        s.useSystemUserName = systemName;
        s.userName.clear();
        SettingsRoot& root = h.open(s, SettingsCategory::general, {940, 640});
        QLabel* shown = nullptr;
        if (systemName) {
            for (QLabel* l : h.page()->findChildren<QLabel*>())
                if (l->isVisible() && l->text().contains(name)) shown = l;
        } else {
            QLineEdit* field = h.find<QLineEdit>(QStringLiteral("Benutzername"));
            field->setFocus();
            QTest::keyClicks(field, name);
            h.settle();
            ASSERT_EQ(h.model->settings().userName, name);
            shown = h.find<QLabel>(QStringLiteral("Begrüßung"));
        }
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->text().contains(name));
        h.settle();  // the page laid out again around the new text

        // cardOf walks up the parent chain to the nearest Card, or returns null if there is none.
        auto cardOf = [](QWidget* w) {
            while (w && !qobject_cast<Card*>(w)) w = w->parentWidget();
            return w;
        };
        QWidget* personal = cardOf(shown);
        QWidget* storage = cardOf(h.find<ThemedButton>(QStringLiteral("Im Dateimanager zeigen")));
        ASSERT_TRUE(personal && storage && personal != storage);
        const QPoint left = personal->mapTo(&root, QPoint());
        const QPoint right = storage->mapTo(&root, QPoint());
        // The personal card ending left of the storage card, with both tops level, means the two
        // columns stayed side by side.
        EXPECT_LT(left.x() + personal->width(), right.x()) << "the storage card went under the personal card";
        EXPECT_EQ(left.y(), right.y());

        // The name breaks inside its column: the label stays within its card,
        // on more than one line, as tall as its text needs there.
        const QRect inCard(shown->mapTo(personal, QPoint()), shown->size());
        EXPECT_TRUE(personal->rect().contains(inCard)) << inCard.right() << " in " << personal->width();
        // The label must be taller than two font lines minus 2 pixels of slack, and at least as
        // tall as heightForWidth asks for at its width.
        EXPECT_GT(shown->height(), 2 * shown->fontMetrics().height() - 2);
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
        // Painted: the name runs on over more than one line of ink.
        QImage shot(shown->size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        shown->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // Each row of the rendered label counts as ink if any pixel's alpha is above 64. A line
        // starts wherever an ink row follows a blank one. For example, blank rows 0–3, ink 4–15,
        // blank 16–19 and ink 20–31 give lines = 2.
        int lines = 0;
        bool inLine = false;
        for (int y = 0; y < shot.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < shot.width() && !ink; ++x) ink = qAlpha(shot.pixel(x, y)) > 64;
            lines += ink && !inLine;
            inLine = ink;
        }
        EXPECT_GE(lines, 2);
        // The shot is named after the case, so the typed and the detected layouts are saved
        // separately.
        h.shoot(QStringLiteral("general-long-name-%1").arg(systemName ? QStringLiteral("detected") : QStringLiteral("typed")));
    }
}
