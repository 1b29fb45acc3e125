// The design page: theme card with the own background colour, dusk card.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "SettingsHarness.h"
#include "settings/DesignPage.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/ClocksCard.h"
#include "settings/display/DisplayPage.h"
#include "settings/kit/ColorButton.h"
#include "settings/kit/FormGrid.h"
#include "shell/components/NumberPicker.h"
#include "shell/components/TextLines.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Qt emits activated only for a user's choice, not for setCurrentIndex, so this helper emits it
// too to act like a real pick, then settles the harness before the caller reads the model.
void pick(SettingsHarness& h, QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
    h.settle();
}

// Swatch buttons are the page's buttons whose name is "<hue>, Stufe <n>";
// the framed one is checked.
std::vector<QAbstractButton*> framedSwatches(SettingsHarness& h) {
    // Collects the checked swatches among all buttons on the page whose accessible name contains
    // ", Stufe "; the other buttons on the page are skipped.
    std::vector<QAbstractButton*> framed;
    int swatches = 0;
    for (QAbstractButton* b : h.page()->findChildren<QAbstractButton*>()) {
        if (!b->accessibleName().contains(QStringLiteral(", Stufe "))) continue;
        ++swatches;
        if (b->isChecked()) framed.push_back(b);
    }
    // Each call also checks that exactly 72 swatch buttons were found, so a lost or renamed swatch
    // fails here instead of passing as an empty "nothing framed" result.
    EXPECT_EQ(swatches, 72);
    return framed;
}

// The colour button of the page shown: the first clock's in its design
// panel, opened for it (`panel`), or the design page's own one.
ColorButton* colourButtonOf(SettingsHarness& h, ClockDesignPanel** panel) {
    // On the display page the first clock's design panel is opened and returned through `panel`.
    // On any other page `panel` is left untouched, so callers start it at nullptr and later use it
    // to tell which page they are testing.
    if (auto* display = qobject_cast<DisplaySettings*>(h.page())) {
        ClockDesignButton* button = display->clocksCard()->row(0)->designButton();
        button->openPanel();
        h.settle();
        *panel = button->panel();
        return (*panel)->colorButton();
    }
    const QList<ColorButton*> all = h.page()->findChildren<ColorButton*>();
    // The design page must hold exactly one ColorButton; with none, nullptr is returned so the
    // caller's ASSERT_NE stops the test.
    EXPECT_EQ(all.size(), 1);
    return all.isEmpty() ? nullptr : all.front();
}

}  // namespace

// Each combo entry is checked for its text and for the setting it writes, in the order the array
// lists them, so index 3 must be the dusk theme.
TEST(DesignPage, PickersAndTogglesWriteTheirFields) {
    SettingsHarness h;
    h.open(SettingsCategory::design);
    QComboBox* theme = h.find<QComboBox>(QStringLiteral("Theme"));
    const std::pair<const char*, ThemeMode> themes[] = {{"Hell oder dunkel wie das System", ThemeMode::system},
                                                        {"Hell", ThemeMode::light},
                                                        {"Dunkel", ThemeMode::dark},
                                                        {"Automatische Dämmerung", ThemeMode::dusk}};
    ASSERT_EQ(theme->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(theme->itemText(i), QString::fromUtf8(themes[i].first));
        pick(h, theme, i);
        EXPECT_EQ(h.model->settings().theme, themes[i].second);
    }

    QComboBox* mode = h.find<QComboBox>(QStringLiteral("Dämmerungsmodus"));
    // Index 1 of the dusk mode combo is expected to select the sun as the dusk source.
    pick(h, mode, 1);
    EXPECT_EQ(h.model->settings().dusk.source, DuskSource::sun);

    QComboBox* transition = h.find<QComboBox>(QStringLiteral("Übergangsdauer"));
    // Twelve durations are offered; entry 8 reads "90 Minuten" with a non-breaking space and must
    // store 90.
    ASSERT_EQ(transition->count(), 12);
    EXPECT_EQ(transition->itemText(0), QStringLiteral("Kein Übergang"));
    EXPECT_EQ(transition->itemText(8), QStringLiteral("90\u00A0Minuten"));
    pick(h, transition, 8);
    EXPECT_EQ(h.model->settings().dusk.transitionMinutes, 90);
    // A stored value the list does not offer selects nothing and stays.
    h.model->editSettings([](AppSettings& s) { s.dusk.setTransitionMinutes(7); });
    h.settle();
    EXPECT_EQ(transition->currentIndex(), -1);
    EXPECT_EQ(h.model->settings().dusk.transitionMinutes, 7);

    // The four time pickers, in page order: day hour, day minute, night hour, night minute.
    std::vector<NumberPicker*> times;
    for (NumberPicker* p : h.page()->findChildren<NumberPicker*>()) times.push_back(p);
    ASSERT_EQ(times.size(), 4u);
    const int values[] = {6, 45, 21, 15};
    for (std::size_t i = 0; i < 4; ++i) {
        // The expected tuple equals the indices used, so this relies on each picker's entry n
        // meaning the value n, e.g. index 45 on the day minute picker is minute 45.
        times[i]->setCurrentIndex(values[i]);
        Q_EMIT times[i]->activated(values[i]);
    }
    // One settle after all four emits: the four fields must all be written, none overwritten by a
    // later picker's update.
    h.settle();
    const DuskSettings& d = h.model->settings().dusk;
    EXPECT_EQ(std::make_tuple(d.dayStartHour, d.dayStartMinute, d.nightStartHour, d.nightStartMinute),
              std::make_tuple(6, 45, 21, 15));
}

// The stored colour equals swatch 20, but with the own colour switched off no swatch may be
// framed.
TEST(DesignPage, SwatchSelectionFollowsTheOwnColourIgnoringCase) {
    SettingsHarness h;
    AppSettings s = SettingsHarness::quietSettings();
    const ColorSwatch swatch = AppModel::paletteSwatches()[20];
    s.useCustomBackground = false;
    s.customBackgroundColor = swatch.hex;
    h.open(s, SettingsCategory::design);
    EXPECT_TRUE(framedSwatches(h).empty()) << "off: nothing framed, even on an equal colour";

    // Picking a swatch turns the own colour on and frames it.
    const ColorSwatch other = AppModel::paletteSwatches()[45];
    // Swatch 45 is found by its accessible name; clicking it must both store its hex and switch
    // the own colour on.
    h.click(h.find<QAbstractButton>(other.name));
    EXPECT_TRUE(h.model->settings().useCustomBackground);
    EXPECT_EQ(h.model->settings().customBackgroundColor, other.hex);
    EXPECT_TRUE(h.find<QCheckBox>(QStringLiteral("Eigene Hintergrundfarbe verwenden"))->isChecked());
    auto framed = framedSwatches(h);
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0]->accessibleName(), other.name);

    // The switch is still on from the click, so storing swatch 20's hex in lower case must move
    // the frame to swatch 20, which shows the match ignores case.
    h.model->editSettings([&](AppSettings& next) { next.customBackgroundColor = swatch.hex.toLower(); });
    h.settle();
    framed = framedSwatches(h);
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0]->accessibleName(), swatch.name);
}

TEST(DesignPage, HexFieldShowsItsErrorAndRecoversWithoutLosingTheCursor) {
    SettingsHarness h;
    AppSettings s = SettingsHarness::quietSettings();
    s.useCustomBackground = false;
    s.customBackgroundColor = QStringLiteral("#102030");
    h.open(s, SettingsCategory::design);
    const ThemeColors palette = h.model->theme();
    QLineEdit* hex = h.find<QLineEdit>(QStringLiteral("Farbe"));
    EXPECT_EQ(hex->text(), QStringLiteral("#102030"));

    hex->setFocus();
    hex->selectAll();
    // selectAll makes the typed "#12" replace the whole text. Three characters are not #RRGGBB, so
    // the model reports an error, while the stored colour and the theme stay as they were.
    QTest::keyClicks(hex, QStringLiteral("#12"));
    h.settle();
    EXPECT_EQ(h.model->backgroundHexError(), QStringLiteral("Bitte eine Farbe im Format #RRGGBB eingeben."));
    const auto warnings = h.page()->findChildren<WarningText*>();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](WarningText* w) {
        return w->isVisible() && w->text().startsWith(QStringLiteral("Bitte eine Farbe"));
    }));
    EXPECT_EQ(h.model->settings().customBackgroundColor, QStringLiteral("#102030"));
    EXPECT_EQ(h.model->theme(), palette);
    // The field keeps the invalid text and the cursor stays after it, at position 3.
    EXPECT_EQ(hex->text(), QStringLiteral("#12"));
    EXPECT_EQ(hex->cursorPosition(), 3);

    // Typing on gives "#1234ab", which is valid: it is stored in upper case as "#1234AB", turns
    // the own colour on and changes the theme colours.
    QTest::keyClicks(hex, QStringLiteral("34ab"));
    h.settle();
    EXPECT_FALSE(h.model->backgroundHexError().has_value());
    EXPECT_EQ(h.model->settings().customBackgroundColor, QStringLiteral("#1234AB"));
    EXPECT_TRUE(h.model->settings().useCustomBackground);
    EXPECT_NE(h.model->theme(), palette);
    EXPECT_TRUE(hex->hasFocus());
    // The field keeps focus and the cursor ends at the text's end (7), so the valid text shown
    // back does not push the cursor elsewhere.
    EXPECT_EQ(hex->cursorPosition(), hex->text().size());
}

TEST(DesignPage, ChannelSliderKeepsTheOtherChannels) {
    SettingsHarness h;
    AppSettings s = SettingsHarness::quietSettings();
    s.useCustomBackground = false;
    s.customBackgroundColor = QStringLiteral("#102030");
    h.open(s, SettingsCategory::design);
    QSlider* red = h.find<QSlider>(QStringLiteral("Rot"));
    QSlider* blue = h.find<QSlider>(QStringLiteral("Blau"));
    // #102030 splits into red 0x10 (16) and blue 0x30 (48).
    EXPECT_EQ(std::make_pair(red->value(), blue->value()), std::make_pair(0x10, 0x30));
    red->setValue(200);
    h.settle();
    // Red 200 is 0xC8, so only the first channel pair changes, to #C82030; the edit also turns the
    // own colour on and updates the hex field.
    EXPECT_EQ(h.model->settings().customBackgroundColor, QStringLiteral("#C82030"));
    EXPECT_TRUE(h.model->settings().useCustomBackground);
    EXPECT_EQ(h.find<QLineEdit>(QStringLiteral("Farbe"))->text(), QStringLiteral("#C82030"));
    blue->setValue(0);
    h.settle();
    // Blue 0 gives #C82000, and red must still read 200, not a value taken back from an older
    // colour.
    EXPECT_EQ(h.model->settings().customBackgroundColor, QStringLiteral("#C82000"));
    EXPECT_EQ(red->value(), 200);
}

TEST(DuskCard, CoordinateRowsOnlyForTheSunAndTheirMessages) {
    SettingsHarness h;
    h.open(SettingsCategory::design);
    FormGrid* grid = nullptr;
    // The dusk card's grid is recognised as the FormGrid with six rows; if several match, the last
    // one wins.
    for (FormGrid* g : h.page()->findChildren<FormGrid*>())
        if (g->rowCount() == 6) grid = g;
    ASSERT_NE(grid, nullptr);
    // In schedule mode four rows are visible; the sun source adds the two coordinate rows.
    EXPECT_EQ(grid->visibleRowCount(), 4);
    pick(h, h.find<QComboBox>(QStringLiteral("Dämmerungsmodus")), 1);
    EXPECT_EQ(grid->visibleRowCount(), 6);

    QLineEdit* latitude = h.find<QLineEdit>(QStringLiteral("Breitengrad"));
    const struct {
        const char* typed;
        double stored;
        const char* error;  // null: none
    } cases[] = {
        {"52,52", 52.52, nullptr},
        {"−33,9", -33.9, nullptr},
        {"48.1°", 48.1, nullptr},
        {"95", 95.0, "Gültig: −90 bis 90 (Fallback aktiv)"},
        {"Nord", 95.0, "Bitte eine Zahl eingeben, z. B. 52,52"},
    };
    for (const auto& c : cases) {
        latitude->setFocus();
        latitude->selectAll();
        // insert replaces the selected text in one edit, as a paste would.
        latitude->insert(QString::fromUtf8(c.typed));  // as typed or pasted
        h.settle();
        EXPECT_DOUBLE_EQ(h.model->settings().dusk.latitude, c.stored) << c.typed;
        EXPECT_EQ(latitude->text(), QString::fromUtf8(c.typed)) << "the field keeps what was typed";
        if (c.error) {
            EXPECT_EQ(h.model->latitudeError(), QString::fromUtf8(c.error)) << c.typed;
        } else {
            EXPECT_FALSE(h.model->latitudeError().has_value()) << c.typed;
        }
        WarningText* shown = nullptr;
        // The last WarningText among the field's siblings is taken as this field's message.
        for (WarningText* w : latitude->parentWidget()->findChildren<WarningText*>()) shown = w;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->isVisible(), c.error != nullptr) << c.typed;
    }

    // Back to the schedule: the rows go, their texts stay in the model.
    pick(h, h.find<QComboBox>(QStringLiteral("Dämmerungsmodus")), 0);
    EXPECT_EQ(grid->visibleRowCount(), 4);
    // Leaving the sun source hides the rows, but the model keeps the last typed text "Nord".
    EXPECT_EQ(h.model->latitudeText(), QStringLiteral("Nord"));
}

TEST(DuskCard, BrightnessCaptionNamesWhetherTheDuskIsActive) {
    SettingsHarness h;
    AppSettings s = SettingsHarness::quietSettings();
    s.theme = ThemeMode::light;
    h.open(s, SettingsCategory::design);
    // Returns the text of the first caption that mentions "Helligkeit", or an empty string if none
    // does.
    const auto caption = [&] {
        for (Caption* c : h.page()->findChildren<Caption*>())
            if (c->text().contains(QStringLiteral("Helligkeit"))) return c->text();
        return QString();
    };
    // With the light theme the dusk is not active, so the caption names the brightness that
    // applies once it is.
    EXPECT_TRUE(caption().startsWith(QStringLiteral("Helligkeit bei aktivem Dämmerungsmodus: "))) << caption().toStdString();
    // Index 3 is the dusk theme, after which the caption states the current brightness and must
    // equal the model's brightnessText.
    pick(h, h.find<QComboBox>(QStringLiteral("Theme")), 3);
    EXPECT_TRUE(caption().startsWith(QStringLiteral("Aktuelle Helligkeit: "))) << caption().toStdString();
    EXPECT_EQ(caption(), h.model->brightnessText());
}

// Each colour dialog of the settings names in its title what is being
// picked: on its own window (the dialog of the design panel has nothing else
// to go by) the program's name alone says nothing.
TEST(ColourDialogs, EachTitleNamesWhatIsPicked) {
    struct Case {
        const char* what;
        SettingsCategory category;
        const char* title;
    };
    const Case cases[] = {
        {"the design page's own background", SettingsCategory::design, "Hintergrundfarbe auswählen"},
        {"a clock's face in its design panel", SettingsCategory::display, "Zifferblattfarbe für diese Uhr auswählen"},
    };
    for (const Case& c : cases) {
        // A fresh harness per case, so one page's dialog cannot affect the other's.
        SettingsHarness h;
        h.open(c.category);
        ClockDesignPanel* panel = nullptr;
        ColorButton* picker = colourButtonOf(h, &panel);
        ASSERT_NE(picker, nullptr) << c.what;
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        h.settle();
        QColorDialog* dialog = picker->dialog();
        ASSERT_TRUE(dialog && dialog->isVisible()) << c.what;
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title)) << c.what;
        // The dialog is cancelled and the design panel is hidden before the next case.
        dialog->reject();
        if (panel) panel->hide();
        h.settle();
    }
}

// A colour dialog applies each colour as the user moves to it; "OK" keeps
// the last one, while "Abbrechen", Esc and closing its window put back what
// was there before it opened: the clock without a colour of its own, the
// background with its own colour switched off. A change made elsewhere
// while the dialog was open stays.
TEST(ColourDialogs, CancelledPutsBackWhatWasThereBeforeOkKeepsThePick) {
    // Five endings on two pages make ten runs, each with a fresh harness and the same starting
    // settings.
    enum class End { ok, cancelButton, escape, closed, changedElsewhere };
    const std::pair<End, const char*> ends[] = {{End::ok, "OK"},
                                                {End::cancelButton, "Abbrechen"},
                                                {End::escape, "Esc"},
                                                {End::closed, "the window closed"},
                                                {End::changedElsewhere, "Abbrechen after a change elsewhere"}};
    const QColor picked(0x33, 0x66, 0x99);
    for (SettingsCategory category : {SettingsCategory::display, SettingsCategory::design}) {
        for (const auto& [end, what] : ends) {
            SCOPED_TRACE(::testing::Message() << rawValue(category).toStdString() << ", " << what);
            AppSettings s = SettingsHarness::quietSettings();
            s.useCustomBackground = false;
            // The background starts as #112233 with its switch off, which is the "before" state a
            // cancel must restore on the design page.
            s.customBackgroundColor = QStringLiteral("#112233");
            SettingsHarness h;
            h.open(s, category);
            AppModel& m = *h.model;
            ClockDesignPanel* panel = nullptr;
            ColorButton* picker = colourButtonOf(h, &panel);
            ASSERT_NE(picker, nullptr);
            // What the user sees of the colour: the clock's own colour and
            // its switch, or the background's field and switch.
            auto shown = [&] {
                if (panel) {
                    const std::optional<QString>& face = m.settings().clocks[0].faceColor;
                    return QStringLiteral("%1 %2").arg(face.value_or(QStringLiteral("keine")),
                                                      panel->colorToggle()->isChecked() ? "an" : "aus");
                }
                // Shows the stored colour, the model's hex text and the switch together, so a
                // restore that fixes only one of them still fails the comparison.
                return QStringLiteral("%1 %2 %3")
                    .arg(m.settings().customBackgroundColor, m.customBackgroundHex(),
                         m.settings().useCustomBackground ? "an" : "aus");
            };
            const QString before = shown();

            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
            h.settle();
            QColorDialog* dialog = picker->dialog();
            ASSERT_TRUE(dialog && dialog->isVisible());
            // The dialog moves through two colours, so the live state, and later OK, must reflect
            // the last colour, not the first one reached.
            dialog->setCurrentColor(QColor(0x80, 0x10, 0x10));
            dialog->setCurrentColor(picked);
            const QString live = shown();
            EXPECT_NE(live, before) << "the pick applies live";
            // Pixel 13 at mid-height of the grabbed button must be the picked colour, which checks
            // that the button's swatch follows the live pick.
            EXPECT_EQ(picker->grab().toImage().pixelColor(13, picker->height() / 2), picked)
                << "the button's swatch shows the pick";

            QString elsewhere;
            // A change made while the dialog is open (swatch 9 in the panel, or a new hex on the
            // design page) must survive the following cancel instead of being replaced by
            // "before".
            if (end == End::changedElsewhere) {
                if (panel) {
                    QTest::mouseClick(panel->swatch(9), Qt::LeftButton);
                } else {
                    m.applyBackgroundHex(QStringLiteral("#445566"));
                }
                h.settle();
                elsewhere = shown();
            }
            // OK and Cancel are clicked through the dialog's own button box, as a user would.
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr) << "the dialog has its buttons";
            switch (end) {
                case End::ok: QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton); break;
                case End::cancelButton:
                case End::changedElsewhere:
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                    break;
                case End::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
                case End::closed: dialog->close(); break;
            }
            h.settle();
            EXPECT_FALSE(dialog->isVisible());
            // OK keeps the live pick, a cancel after another change keeps that change, and every
            // other ending restores the state from before the dialog opened.
            if (end == End::ok)
                EXPECT_EQ(shown(), live);
            else if (end == End::changedElsewhere)
                EXPECT_EQ(shown(), elsewhere);
            else
                EXPECT_EQ(shown(), before);

            // What is saved is what is shown.
            h.advance(1.0);
            // After time is advanced and pending writes are settled, a fresh load from h.paths
            // must match the model, so what was restored or kept is also what is saved.
            h.settleWrites();
            const AppSettings saved = SettingsService(h.paths).load().settings;
            if (panel)
                EXPECT_EQ(saved.clocks[0].faceColor, m.settings().clocks[0].faceColor);
            else
                EXPECT_EQ(std::make_pair(saved.customBackgroundColor, saved.useCustomBackground),
                          std::make_pair(m.settings().customBackgroundColor, m.settings().useCustomBackground));
            // The panel is hidden so the harness ends each run with no design panel left open.
            if (panel) panel->hide();
            h.settle();
        }
    }
}
