/*
 * Tests the program's main menu and the guard asked before quitting. MainMenu's flat action list
 * is checked by index against a table of German titles and shortcuts, then by its three top menus,
 * their dividers on the dark and light palette, the signals its actions emit and the edit commands
 * they send to a focused field. QuitGuard cases cover the bulleted informative text, confirmQuit
 * skipping its prompt when nothing is armed, and askBeforeQuit's message box. That box is answered
 * by a timer scheduled before the call, because the call returns only once the box has been
 * answered.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>

#include "MenuDividers.h"
#include "model/Theme.h"
#include "shell/MainMenu.h"
#include "shell/components/AppPalette.h"
#include "shell/QuitGuard.h"

using namespace corvane;

TEST(MainMenu, TitlesAndShortcutsInOrder) {
    MainMenu menu;
    // The flat list keeps menu order, so the later tests can reach items by index: 3 quits, 9
    // selects all, 12 shows the clock.
    const QList<QAction*> actions = menu.actions();
    const std::pair<const char*, const char*> expected[] = {
        {"Über Corvane", ""},          {"Einstellungen …", "Ctrl+,"}, {"Corvane ausblenden", "Ctrl+H"},
        {"Corvane beenden", "Ctrl+Q"}, {"Widerrufen", "Ctrl+Z"},      {"Wiederholen", "Ctrl+Shift+Z"},
        {"Ausschneiden", "Ctrl+X"},    {"Kopieren", "Ctrl+C"},        {"Einsetzen", "Ctrl+V"},
        {"Alles auswählen", "Ctrl+A"}, {"Im Dock ablegen", "Ctrl+M"}, {"Vollbild ein/aus", "F11"},
        {"Uhr anzeigen", "Ctrl+0"},
    };
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i].first));
        // An empty second entry means no shortcut: an empty key sequence prints as an empty
        // string.
        EXPECT_EQ(actions[i]->shortcut().toString(), QString::fromLatin1(expected[i].second)) << expected[i].first;
    }
    QStringList tops;
    for (QAction* a : menu.menu()->actions()) tops << a->text();
    EXPECT_EQ(tops, (QStringList{QStringLiteral("Corvane"), QStringLiteral("Bearbeiten"), QStringLiteral("Fenster")}));
}

// The "Corvane" menu is divided after its first, third and fifth items, and
// every divider of the program's menu shows on the light and the dark
// palette: a line that stands out from the menu around it.
TEST(MainMenu, SeparatorsStandWhereTheyBelongAndShowOnBothPalettes) {
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        // The palette is applied before the menu is built, and each submenu's Window colour must
        // then equal the theme's background.
        const ThemeColors theme = ThemeColors::make(mode, std::nullopt, true, 1.0);
        SCOPED_TRACE(theme.isDark ? "dark" : "light");
        applyAppPalette(theme);
        MainMenu menu;
        QList<QMenu*> menus;
        for (QAction* top : menu.menu()->actions())
            if (top->menu()) menus << top->menu();
        ASSERT_EQ(menus.size(), 3);
        QStringList items;
        // Separators are recorded as "-", so the expected list shows dividers after the first,
        // third and fifth items.
        for (QAction* a : menus[0]->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_EQ(items, (QStringList{QStringLiteral("Über Corvane"), QStringLiteral("-"),
                                      QStringLiteral("Einstellungen …"), QStringLiteral("-"),
                                      QStringLiteral("Corvane ausblenden"), QStringLiteral("-"),
                                      QStringLiteral("Corvane beenden")}));
        for (QMenu* m : menus) {
            SCOPED_TRACE(m->title().toStdString());
            ASSERT_EQ(m->palette().color(QPalette::Window), theme.background.toQColor());
            const QVector<double> dividers = corvane::testing::dividerContrasts(*m);
            // 1.4 is the lowest accepted contrast between a divider and the menu around it.
            for (const double contrast : dividers) EXPECT_GE(contrast, 1.4) << "a divider the eye cannot find";
            // Requiring at least one divider keeps an empty list from passing the loop above
            // without checking anything.
            EXPECT_GE(dividers.size(), 1);
        }
    }
}

TEST(MainMenu, ActionsReachTheirSignalsAndEditItemsTheFocusedField) {
    MainMenu menu;
    QSignalSpy quit(&menu, &MainMenu::quitRequested);
    QSignalSpy show(&menu, &MainMenu::showClockRequested);
    const QList<QAction*> actions = menu.actions();
    actions[3]->trigger();
    actions[12]->trigger();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(show.count(), 1);

    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("Berlin"), &window);
    window.show();
    window.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    // The signal checks above have already run, so only the focus part is skipped.
    if (QApplication::focusWidget() != field) GTEST_SKIP() << "no keyboard focus on this platform";
    // The selection is cleared first, so the full selection that follows can only come from the
    // action.
    field->deselect();
    actions[9]->trigger();  // Alles auswählen
    EXPECT_EQ(field->selectedText(), QStringLiteral("Berlin"));
    window.hide();
    QApplication::processEvents();
    // With the window hidden and focus cleared, no field takes the command and sendEditCommand
    // returns false.
    field->clearFocus();
    EXPECT_FALSE(sendEditCommand(EditCommand::Paste));  // no field, nothing to do
}

TEST(QuitGuard, InformativeTextListsEveryLineWithABullet) {
    const QString text = quitGuardInformativeText({QStringLiteral("Wecker 1: 07:00"), QStringLiteral("Countdown 1")});
    // Each armed item becomes a "• " line, set off by a blank line before and after the list.
    EXPECT_EQ(text, QStringLiteral("Wenn Sie die App beenden, werden Sie nicht geweckt:\n\n"
                                   "• Wecker 1: 07:00\n• Countdown 1\n\n"
                                   "Tipp: Legen Sie die Uhr stattdessen ins Dock ab – dann klingeln Wecker und "
                                   "Timer weiterhin."));
}

TEST(QuitGuard, NothingArmedQuitsWithoutAsking) {
    bool asked = false;
    const QuitPrompt prompt = [&](const QStringList&) {
        asked = true;
        return QuitChoice::Cancel;
    };
    // An empty list returns QuitAnyway without calling the prompt; a non-empty one returns
    // whatever the prompt chooses, here Cancel.
    EXPECT_EQ(confirmQuit({}, prompt), QuitChoice::QuitAnyway);
    EXPECT_FALSE(asked);
    EXPECT_EQ(confirmQuit({QStringLiteral("Wecker")}, prompt), QuitChoice::Cancel);
    EXPECT_TRUE(asked);
}

namespace {
// Runs `act` on the message box once it is shown.
void whenAlertShows(const std::function<void(QMessageBox*)>& act) {
    // After 50 ms the lambda scans the top-level widgets and runs act on the first visible
    // QMessageBox it finds.
    QTimer::singleShot(50, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return act(box);
    });
}
}  // namespace

TEST(QuitGuard, AlertButtonsStandInOrderAndReturnChoosesTheDock) {
    QStringList titles;
    QString message;
    whenAlertShows([&](QMessageBox* box) {
        message = box->text();
        QList<QPushButton*> buttons;
        for (QAbstractButton* b : box->buttons())
            if (auto* p = qobject_cast<QPushButton*>(b)) buttons << p;
        // Sorting by x gives the titles in on-screen left-to-right order, whatever order the box
        // keeps its buttons in.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (auto* b : buttons) titles << b->text();
        box->defaultButton()->click();  // what Return does
    });
    EXPECT_EQ(askBeforeQuit(nullptr, {QStringLiteral("Wecker 1")}), QuitChoice::MinimizeToDock);
    EXPECT_EQ(message, QStringLiteral("Achtung, es laufen noch Wecker!"));
    EXPECT_EQ(titles, quitGuardButtonTitles());
}

TEST(QuitGuard, EachButtonAndEscapeMapToTheirChoice) {
    // Indices 1 and 2 click buttons by their title; -1 rejects the box, as Escape or closing it
    // would.
    for (int index : {1, 2, -1}) {
        whenAlertShows([index](QMessageBox* box) {
            if (index < 0) {
                box->reject();  // Esc or closing the alert
                return;
            }
            const QString title = quitGuardButtonTitles()[index];
            for (QAbstractButton* b : box->buttons())
                if (b->text() == title) b->click();
        });
        const QuitChoice choice = askBeforeQuit(nullptr, {QStringLiteral("Wecker 1")});
        // Only the button at index 1 quits; the button at index 2 and a rejected box both cancel.
        EXPECT_EQ(choice, index == 1 ? QuitChoice::QuitAnyway : QuitChoice::Cancel) << index;
    }
}
