// The clocks card: adding, moving, removing, labels, and rows that stay the
// same widgets whatever the model does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "DisplayHost.h"
#include "SettingsHarness.h"
#include "settings/kit/FittedLineEdit.h"
#include "settings/display/ClockDesignButton.h"
#include "settings/display/ClockDesignPanel.h"
#include "settings/display/DesignTile.h"
#include "settings/display/DialGalleryCard.h"
#include "settings/display/DisplayPage.h"
#include "settings/display/ClocksCard.h"
#include "settings/display/DialPreview.h"
#include "settings/display/RowStack.h"
#include "settings/display/TimeZoneChooser.h"
#include "shell/components/IconButton.h"
#include "shell/components/TextLines.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

std::vector<ClockEntry> clocksIn(int n, const char* zone = "Europe/Paris") {
    std::vector<ClockEntry> out;
    for (int i = 0; i < n; ++i) out.push_back(clockIn(zone));
    return out;
}

std::vector<QString> zonesOf(const AppModel& m) {
    std::vector<QString> out;
    for (const ClockEntry& c : m.settings().clocks) out.push_back(c.timeZoneID);
    return out;
}

}  // namespace

TEST(ClocksCard, AddStopsAtTwentyFourAndTakesThePresetsInOrderThenUTC) {
    {
        DisplayHost h;
        AppModel& m = h.start(withClocks(clocksIn(23)));
        auto* card = h.show(new ClocksCard(m));
        ASSERT_TRUE(card->addButton()->isEnabled());
        QTest::mouseClick(card->addButton(), Qt::LeftButton);
        EXPECT_EQ(m.settings().clocks.size(), 24u);
        EXPECT_EQ(card->rowCount(), 24);
        EXPECT_FALSE(card->addButton()->isEnabled());
        m.addClockInSettings();
        EXPECT_EQ(m.settings().clocks.size(), 24u) << "the model refuses a 25th as well";
    }
    {
        DisplayHost h;
        AppModel& m = h.start(withClocks({clockIn("Asia/Tokyo")}));
        auto* card = h.show(new ClocksCard(m));
        for (int i = 0; i < 15; ++i) QTest::mouseClick(card->addButton(), Qt::LeftButton);
        const std::vector<QString> zones = zonesOf(m);
        ASSERT_EQ(zones.size(), 16u);
        // Tokyo is taken, so it is skipped; after all fourteen comes UTC, twice.
        const char* expected[] = {"Asia/Tokyo", "America/New_York", "Europe/London", "Australia/Sydney",
                                  "America/Los_Angeles", "Asia/Shanghai", "Asia/Dubai", "Asia/Kolkata",
                                  "America/Sao_Paulo", "Asia/Singapore", "Africa/Johannesburg", "Pacific/Auckland",
                                  "America/Chicago", "Europe/Moscow", "UTC", "UTC"};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(zones[std::size_t(i)], QLatin1String(expected[i])) << i;
        EXPECT_EQ(TimeZoneButton::placeName(card->row(15)->zoneButton()->timeZoneID()), QStringLiteral("UTC"));
    }
}

TEST(ClocksCard, ControlsThatWouldLeaveTheListAreDisabledAndFaded) {
    DisplayHost h;
    AppModel& m = h.start(withClocks(clocksIn(3)));
    auto* card = h.show(new ClocksCard(m));
    struct Expect {
        bool up, down, remove;
    } rows[] = {{false, true, true}, {true, true, true}, {true, false, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ClockRow* row = card->row(i);
        EXPECT_EQ(card->number(i)->text(), QStringLiteral("%1.").arg(i + 1));
        EXPECT_EQ(row->upButton()->isEnabled(), rows[i].up);
        EXPECT_EQ(row->downButton()->isEnabled(), rows[i].down);
        EXPECT_EQ(row->removeButton()->isEnabled(), rows[i].remove);
        for (IconButton* b : {row->upButton(), row->downButton(), row->removeButton()})
            EXPECT_DOUBLE_EQ(b->look().opacity, b->isEnabled() ? 1.0 : 0.3);
    }
    m.removeClock(m.settings().clocks[2].id);
    m.removeClock(m.settings().clocks[1].id);
    ASSERT_EQ(card->rowCount(), 1);
    EXPECT_FALSE(card->row(0)->removeButton()->isEnabled());
    EXPECT_DOUBLE_EQ(card->row(0)->removeButton()->look().opacity, 0.3);
    m.removeClock(m.settings().clocks[0].id);
    EXPECT_EQ(m.settings().clocks.size(), 1u);
}

TEST(ClocksCard, MovingKeepsEachRowWithItsClockAndWhatIsTypedInIt) {
    DisplayHost h;
    AppModel& m = h.start(withClocks({clockIn("Asia/Tokyo", "Eins"), clockIn("Europe/London", "Zwei")}));
    auto* card = h.show(new ClocksCard(m));
    ClockRow* second = card->row(1);
    const QString secondID = second->clockID();

    // Typing in the second row, then it moves forward under the cursor.
    QLineEdit* field = second->labelField();
    field->setFocus();
    field->setCursorPosition(2);
    QTest::mouseClick(second->upButton(), Qt::LeftButton);
    EXPECT_EQ(m.settings().clocks[0].id, secondID);
    EXPECT_EQ(card->row(0), second) << "the row was rebuilt instead of moved";
    EXPECT_EQ(card->number(0)->text(), QStringLiteral("1."));
    EXPECT_EQ(card->number(1)->text(), QStringLiteral("2."));
    EXPECT_FALSE(second->upButton()->isEnabled());

    field->setFocus();
    field->setCursorPosition(2);
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(m.settings().clocks[0].name, QStringLiteral("Zwxei"));
    // Any other change of the settings leaves the field and its cursor alone.
    m.moveClock(m.settings().clocks[1].id, -1);
    EXPECT_EQ(card->row(1), second);
    EXPECT_EQ(field->text(), QStringLiteral("Zwxei"));
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_TRUE(field->hasFocus());

    // Removed elsewhere while the field had focus: the edit is dropped.
    second->setLabel(QStringLiteral("weg"));
    m.removeClock(secondID);
    const AppSettings before = m.settings();
    second->setLabel(QStringLiteral("noch da?"));
    EXPECT_EQ(m.settings(), before);
}

TEST(ClocksCard, LabelsStopAtThirtyCharactersCountingEmojiAsOne) {
    DisplayHost h;
    AppModel& m = h.start(withClocks({clockIn("Asia/Tokyo")}));
    auto* card = h.show(new ClocksCard(m));
    ClockRow* row = card->row(0);
    const QString family = QStringLiteral("👩‍👩‍👧‍👦");  // one character, eleven UTF-16 units
    const QString flag = QStringLiteral("🇩🇪");
    struct Case {
        QString typed;
        QString stored;
    } cases[] = {
        {QString(30, u'a'), QString(30, u'a')},
        {QString(31, u'a'), QString(30, u'a')},
        {family.repeated(31), family.repeated(30)},
        {flag.repeated(29) + QStringLiteral("xy"), flag.repeated(29) + QStringLiteral("x")},
        {QStringLiteral("e\u0301").repeated(31), QStringLiteral("e\u0301").repeated(30)},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QStringLiteral("  Büro "), QStringLiteral("  Büro ")},
    };
    for (const Case& c : cases) {
        row->setLabel(c.typed);
        EXPECT_EQ(m.settings().clocks[0].name, c.stored) << c.typed.toStdString();
        EXPECT_EQ(row->labelField()->text(), c.stored);
    }
    // Typing the 31st character changes nothing.
    row->setLabel(QString(30, u'b'));
    row->labelField()->setFocus();
    row->labelField()->end(false);
    QTest::keyClicks(row->labelField(), QStringLiteral("c"));
    EXPECT_EQ(m.settings().clocks[0].name, QString(30, u'b'));
    EXPECT_EQ(row->labelField()->text(), QString(30, u'b'));
}

TEST(ClocksCard, RowTimesAndPreviewsFollowTheirZoneAndRepaintOncePerSecond) {
    DisplayHost h;
    AppModel& m = h.start(withClocks({clockIn(""), clockIn("Asia/Kathmandu"), clockIn("Nowhere/Atlantis")}));
    auto* card = h.show(new ClocksCard(m));
    // 05:59:50 UTC: Berlin (the local zone) 06:59:50, Kathmandu 11:44:50.
    EXPECT_EQ(card->row(0)->time()->text(), QStringLiteral("06:59:50"));
    EXPECT_EQ(card->row(1)->time()->text(), QStringLiteral("11:44:50"));
    EXPECT_EQ(card->row(2)->time()->text(), QStringLiteral("06:59:50")) << "an unknown zone reads local";
    EXPECT_EQ(card->row(1)->designButton()->preview()->shownTime().minute, 44);

    DialPreview* preview = card->row(1)->designButton()->preview();
    ModelHarness::settle();
    const int painted = preview->paintCount();
    // A fast tick inside the same second repaints nothing.
    h.clock.advance(0.04);
    m.tick();
    ModelHarness::settle();
    EXPECT_EQ(preview->paintCount(), painted);
    EXPECT_EQ(card->row(1)->time()->text(), QStringLiteral("11:44:50"));
    h.clock.advance(1.0);
    m.tick();
    ModelHarness::settle();
    EXPECT_EQ(card->row(1)->time()->text(), QStringLiteral("11:44:51"));
    EXPECT_GT(preview->paintCount(), painted);
}

namespace {

QImage picture(QWidget* w) {
    ModelHarness::settle();
    return w->grab().toImage();
}

// The header line as the panel shows it.
QString shownHeader(const ClockDesignPanel* panel) {
    for (const QLabel* label : panel->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Design – "))) return label->text();
    return {};
}

}  // namespace

// The system's zone turns from Berlin to Tokyo with the display page and a
// local clock's design panel open, and back while a label is half typed in
// that clock's row. What shows local time follows at once, before the next
// tick; a clock with its own zone stays; nothing is rebuilt under the typing
// user.
TEST(ClocksCard, ALocalClockFollowsTheSystemZoneInPlace) {
    SettingsHarness h;
    h.open(withClocks({clockIn(""), clockIn("America/New_York"), clockIn("Nowhere/Atlantis")}),
           SettingsCategory::display, {940, 640});
    QApplication::setActiveWindow(h.root.get());
    auto* page = qobject_cast<DisplaySettings*>(h.page());
    ASSERT_NE(page, nullptr);
    ClocksCard* card = page->clocksCard();
    ClockRow* local = card->row(0);
    ClockDesignButton* design = local->designButton();
    design->openPanel();
    ClockDesignPanel* panel = design->panel();
    DialPreview* galleryDial = page->galleryCard()->tile(0)->preview();

    // How the local clock's preview must look in Tokyo: the same look, the
    // zone named outright.
    DialPreview tokyo(*h.model, ClockDesignButton::kSide, design);
    tokyo.setLook(design->preview()->look());
    tokyo.setZoneID(QStringLiteral("Asia/Tokyo"));
    const QImage inTokyo = picture(&tokyo);

    // 05:59:50 UTC: Berlin 06:59:50, New York 01:59:50.
    ASSERT_EQ(local->time()->text(), QStringLiteral("06:59:50"));
    ASSERT_EQ(local->zoneButton()->label().offset, QStringLiteral("UTC+1"));
    ASSERT_EQ(shownHeader(panel), QStringLiteral("Design – Uhr 1 · Ortszeit · Berlin"));
    ASSERT_NE(picture(design->preview()), inTokyo);

    const auto switchTo = [&h](const char* zone) {
        h.zones.setZone(QTimeZone(zone));
        h.zoneWatcher->announce();
        ModelHarness::settle();
    };
    switchTo("Asia/Tokyo");
    EXPECT_EQ(local->time()->text(), QStringLiteral("14:59:50"));
    EXPECT_EQ(card->row(1)->time()->text(), QStringLiteral("01:59:50")) << "an own zone stays";
    EXPECT_EQ(card->row(2)->time()->text(), QStringLiteral("14:59:50")) << "an unknown zone reads local";
    const TimeZoneButton::Label zone = local->zoneButton()->label();
    EXPECT_EQ(zone.place, QStringLiteral("Ortszeit (System)"));
    EXPECT_EQ(zone.offset, QStringLiteral("UTC+9"));
    EXPECT_EQ(card->row(1)->zoneButton()->label().offset, QStringLiteral("UTC\u22124"));
    EXPECT_EQ(card->row(2)->zoneButton()->label().offset, QStringLiteral("UTC+9"));
    EXPECT_EQ(picture(design->preview()), inTokyo) << "the row's dial still shows Berlin";
    EXPECT_EQ(shownHeader(panel), QStringLiteral("Design – Uhr 1 · Ortszeit · Tokyo"));
    for (int i = 0; i < panel->tileCount(); ++i) EXPECT_EQ(panel->tile(i)->preview()->shownTime().hour, 14) << i;
    EXPECT_EQ(galleryDial->shownTime().hour, 14) << "the default dials show local time";

    panel->hide();
    QApplication::setActiveWindow(h.root.get());
    FittedLineEdit* field = local->labelField();
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, QStringLiteral("Hei"));
    field->setCursorPosition(1);
    ASSERT_TRUE(field->hasFocus());
    switchTo("Europe/Berlin");
    EXPECT_EQ(local->time()->text(), QStringLiteral("06:59:50"));
    EXPECT_EQ(card->row(0), local) << "the row was rebuilt";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("Hei"));
    EXPECT_EQ(field->cursorPosition(), 1);
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("m"));
    EXPECT_EQ(h.model->settings().clocks[0].name, QStringLiteral("Heim"));
}

namespace {

double opacityOf(const QWidget* row) {
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(row->graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

// The motion at `ms` of its run, as if the clock had got there.
void at(RowStack* stack, int ms) {
    stack->motion()->pause();
    stack->motion()->setCurrentTime(ms);
}

}  // namespace

TEST(ClocksCard, RowsGlideToTheirPlacesWithWhatIsOpenAndTypedInThem) {
    DisplayHost h;
    AppModel& m = h.start(withClocks({clockIn("Asia/Tokyo"), clockIn("Europe/London"), clockIn("America/Chicago")}));
    auto* card = h.show(new ClocksCard(m));
    RowStack* stack = card->rows();
    EXPECT_EQ(stack->motion()->state(), QAbstractAnimation::Stopped) << "nothing runs while nothing moves";
    ClockRow* first = card->row(0);
    ClockRow* second = card->row(1);
    ClockRow* third = card->row(2);
    const int y0 = stack->restingY(0), y1 = stack->restingY(1), y2 = stack->restingY(2);
    ASSERT_EQ(first->y(), y0);
    ASSERT_EQ(second->y(), y1);
    const int mid = RowStack::kDurationMs / 2;

    // A move while the second row's zone chooser is open with a search half
    // typed: the two rows cross, the chooser stays as it was.
    second->zoneButton()->open();
    ZoneChooserPopup* chooser = second->zoneButton()->popup();
    QTest::keyClicks(chooser->searchField(), QStringLiteral("ber"));
    m.moveClock(second->clockID(), -1);
    at(stack, 0);
    EXPECT_EQ(second->y(), y1);
    EXPECT_EQ(first->y(), y0);
    at(stack, mid);
    EXPECT_EQ(second->y(), (y0 + y1 + 1) / 2);
    EXPECT_EQ(first->y(), (y0 + y1 + 1) / 2);
    // The numbers stay at their places while the rows pass them, and show
    // over the rows.
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        ThemedLabel* number = card->number(i);
        EXPECT_EQ(number->text(), QStringLiteral("%1.").arg(i + 1));
        EXPECT_EQ(number->geometry().topLeft(), QPoint(0, stack->restingY(i)));
        EXPECT_TRUE(number->isVisible());
        EXPECT_EQ(stack->childAt(number->geometry().center()), number);
    }
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->searchField()->text(), QStringLiteral("ber"));
    at(stack, RowStack::kDurationMs);
    EXPECT_EQ(second->y(), y0);
    EXPECT_EQ(first->y(), y1);
    EXPECT_EQ(stack->motion()->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(chooser->isVisible());
    chooser->hide();

    // Typing in a row that moves: focus, text and cursor ride along.
    QLineEdit* field = third->labelField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Buero"));
    field->setCursorPosition(2);
    m.moveClock(third->clockID(), -1);
    at(stack, mid);
    EXPECT_EQ(third->y(), (y1 + y2 + 1) / 2);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 2);
    at(stack, RowStack::kDurationMs);
    EXPECT_EQ(third->y(), y1);
    EXPECT_EQ(field->text(), QStringLiteral("Buero"));
    EXPECT_TRUE(field->hasFocus());

    // A new row fades in at the end while the column grows to take it.
    const int shortHeight = stack->sizeHint().height();
    m.addClockInSettings();
    ClockRow* added = card->row(3);
    EXPECT_EQ(card->number(3)->text(), QStringLiteral("4."));
    EXPECT_EQ(card->number(3)->y(), stack->restingY(3));
    at(stack, 0);
    EXPECT_EQ(added->y(), stack->restingY(3));
    EXPECT_DOUBLE_EQ(opacityOf(added), 0.0);
    EXPECT_EQ(stack->sizeHint().height(), shortHeight);
    at(stack, mid);
    EXPECT_NEAR(opacityOf(added), 0.5, 0.01);
    EXPECT_GT(stack->sizeHint().height(), shortHeight);
    at(stack, RowStack::kDurationMs);
    EXPECT_EQ(added->graphicsEffect(), nullptr) << "at rest the row paints straight";
    const int tallHeight = stack->sizeHint().height();
    EXPECT_EQ(tallHeight, stack->restingY(3) + added->height());

    // A removed row fades where it stood, the rows under it slide up, and it
    // is gone at the end.
    QPointer<ClockRow> removed = card->row(0);
    ClockRow* next = card->row(1);
    m.removeClock(removed->clockID());
    at(stack, mid);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->y(), y0);
    EXPECT_NEAR(opacityOf(removed), 0.5, 0.01);
    EXPECT_EQ(next->y(), (y0 + y1 + 1) / 2);
    at(stack, RowStack::kDurationMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(removed);
    EXPECT_EQ(next->y(), y0);
    EXPECT_EQ(stack->sizeHint().height(), shortHeight);
    EXPECT_EQ(card->rowCount(), 3);
}

namespace {

// Whether anything but `fill` is painted inside `r` of `image`.
bool inkIn(const QImage& image, const QRect& r, const QColor& fill) {
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 60)
                return true;
        }
    return false;
}

}  // namespace

TEST(ClocksCard, ZoneButtonsShowTheirWholeTextAtEverySizeAndTheLabelFieldGivesWay) {
    // The widest place of the presets beside the local clock and the
    // presets users have, in the smallest window, at the first size and
    // wider, in both palettes.
    AppSettings s = SettingsHarness::quietSettings();
    s.clocks = {clockIn(""), clockIn("Europe/London"), clockIn("America/New_York"),
                clockIn("America/Argentina/Buenos_Aires"), clockIn("America/St_Johns")};
    const QSize smallest(SettingsRoot::kMinWidth, SettingsRoot::kMinHeight);
    for (ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        s.theme = theme;
        for (QSize size : {smallest, QSize(940, 640), QSize(1200, 800)}) {
            SCOPED_TRACE(::testing::Message() << size.width() << (theme == ThemeMode::dark ? " dark" : " light"));
            SettingsHarness h;
            h.open(s, SettingsCategory::display, size);
            auto* card = h.page()->findChild<ClocksCard*>();
            ASSERT_NE(card, nullptr);
            int natural = 0;
            for (int i = 0; i < card->rowCount(); ++i)
                natural = std::max(natural, card->row(i)->zoneButton()->naturalWidth());
            ASSERT_GE(natural, TimeZoneButton::kWidth);
            for (int i = 0; i < card->rowCount(); ++i) {
                SCOPED_TRACE(i);
                ClockRow* row = card->row(i);
                FittedLineEdit* field = row->labelField();
                ASSERT_EQ(field->placeholderText(), QStringLiteral("Bezeichnung (optional)"));
                EXPECT_LE(field->width(), 170);
                if (size == smallest) {
                    EXPECT_TRUE(field->width() < 170 || row->wrapped())
                        << "the field kept its room beside the zone button while the row was short";
                }
                // The placeholder is drawn inside the field's room, shrunk
                // before it is cut.
                const CaptionLine& shown = field->shownPlaceholder();
                EXPECT_LE(shown.width(), field->placeholderRoom() + 0.5);
                // Nothing of the row runs past the card's edge.
                EXPECT_LE(row->removeButton()->mapTo(card, QPoint(row->removeButton()->width(), 0)).x(),
                          card->width());

                // The zone button: the whole place, at the column's width,
                // as it is painted.
                TimeZoneButton* zone = row->zoneButton();
                const QString place = TimeZoneButton::placeName(zone->timeZoneID());
                const TimeZoneButton::Label label = zone->label();
                EXPECT_EQ(zone->width(), natural) << "the column as wide as its widest place";
                EXPECT_EQ(label.place, place);
                EXPECT_TRUE(zone->toolTip().isEmpty());
                EXPECT_TRUE(zone->accessibleName().startsWith(place + QStringLiteral(", ")));
                EXPECT_EQ(label.offset, zone->offsetText());
                EXPECT_GE(label.icon.left(), 0);
                EXPECT_LE(label.chevron.right(), zone->width());
                // Painted where it is laid out: the place's last letter, the
                // offset's and the chevron's ink inside the button.
                const QImage picture = zone->grab().toImage();
                const QColor fill = zone->look().fill;
                const QFontMetricsF fm(zone->font());
                const double lastLetter = fm.horizontalAdvance(place.back());
                EXPECT_TRUE(inkIn(picture,
                                  QRectF(label.placeRect.right() - lastLetter, 4, lastLetter, zone->height() - 8)
                                      .toAlignedRect(),
                                  fill))
                    << "the place's end is not painted";
                EXPECT_TRUE(inkIn(picture, label.offsetRect.toAlignedRect(), fill));
                EXPECT_TRUE(inkIn(picture, label.chevron.toAlignedRect(), fill));
                EXPECT_FALSE(inkIn(picture, QRectF(label.chevron.right() + 1, 4, 3, zone->height() - 8).toAlignedRect(), fill))
                    << "nothing drawn between the chevron and the frame";
            }
            // A typed label gets the same room as the placeholder.
            FittedLineEdit* field = card->row(1)->labelField();
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("Ferienhaus"));
            EXPECT_EQ(h.model->settings().clocks[1].name, QStringLiteral("Ferienhaus"));
            field->clear();
            h.shoot(QStringLiteral("clocks-card-%1x%2-%3")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(QLatin1String(theme == ThemeMode::dark ? "dark" : "light")));
        }
    }
}

TEST(ClocksCard, AShortRowTakesFromTheLabelFieldNeverFromTheZoneButton) {
    DisplayHost h;
    AppModel& m = h.start(withClocks({clockIn("Asia/Tokyo"), clockIn("Europe/Paris")}));
    auto* card = h.show(new ClocksCard(m), QSize(760, 400));
    bool fieldGaveWay = false;
    auto check = [&](int width) {
        SCOPED_TRACE(width);
        card->resize(width, card->height());
        h.settle();
        for (int i = 0; i < card->rowCount(); ++i) {
            TimeZoneButton* zone = card->row(i)->zoneButton();
            FittedLineEdit* field = card->row(i)->labelField();
            EXPECT_EQ(zone->width(), card->row(0)->zoneButton()->width()) << "one column of zone buttons";
            EXPECT_EQ(zone->width(), zone->sizeHint().width()) << "the zone button gave way";
            EXPECT_EQ(zone->label().place, TimeZoneButton::placeName(zone->timeZoneID()));
            EXPECT_LE(field->width(), 170);
            if (field->width() < 170) fieldGaveWay = true;
        }
    };
    for (int width = 760; width >= 520; width -= 10) check(width);
    EXPECT_TRUE(fieldGaveWay);

    // A wider place, chosen in the narrowest card: the column makes room for
    // it in every row.
    const int before = card->row(0)->zoneButton()->width();
    card->row(1)->zoneButton()->pickZone(QString());
    h.settle();
    EXPECT_GT(card->row(0)->zoneButton()->sizeHint().width(), before);
    check(520);
    check(700);
}

namespace {

// The zone whose button needs the most room now (the longest place with
// the longest offset), among every zone of the chooser.
QString widestZone(AppModel& m) {
    TimeZoneButton probe(m, QStringLiteral("probe"));
    QString widest;
    int most = 0;
    for (const TimeZoneInfo& zone : AppModel::timeZoneList()) {
        probe.setTimeZoneID(zone.id);
        if (probe.naturalWidth() <= most) continue;
        most = probe.naturalWidth();
        widest = zone.id;
    }
    return widest;
}

}  // namespace

// "Bezeichnung (optional)" stays readable, whole and at no less than 0.8 of
// its size, in every row at every size of the window, also with the longest
// zone texts: the local time of a zone with a minutes offset
// ("Ortszeit (System) UTC+5:45"), the widest of all zones, not the zone of
// the machine that builds this. Where one line leaves the field too little,
// it takes a line of its own under the zone button, clear of everything;
// the row's number stays beside its first line.
TEST(ClocksCard, TheLabelPlaceholderReadsWholeWithTheLongestZoneTexts) {
    QString widest;
    {
        ModelHarness m;
        widest = widestZone(m.make());
    }
    ASSERT_FALSE(widest.isEmpty());
    for (const char* local : {"Asia/Kathmandu", "Asia/Kolkata", "UTC", "Europe/Berlin"}) {
        for (const QSize size : {QSize(SettingsRoot::kMinWidth, SettingsRoot::kMinHeight), QSize(940, 640),
                                 QSize(1200, 800)}) {
            SCOPED_TRACE(::testing::Message() << local << " " << size.width() << "x" << size.height());
            SettingsHarness h;
            h.zones.setZone(QTimeZone(QByteArray(local)));
            AppSettings s = SettingsHarness::quietSettings();
            s.clocks = {clockIn(""), clockIn("Asia/Kathmandu"), clockIn("Europe/London")};
            s.clocks.push_back(clockIn(widest.toLatin1().constData()));
            h.open(s, SettingsCategory::display, size);
            auto* card = h.page()->findChild<ClocksCard*>();
            ASSERT_NE(card, nullptr);
            bool wrapped = false;
            for (int i = 0; i < card->rowCount(); ++i) {
                SCOPED_TRACE(i);
                ClockRow* row = card->row(i);
                FittedLineEdit* field = row->labelField();
                const CaptionLine& shown = field->shownPlaceholder();
                EXPECT_TRUE(shown.whole) << shown.text.toStdString();
                EXPECT_GE(shown.scale, 0.8);
                EXPECT_LE(shown.width(), field->placeholderRoom() + 0.5);
                EXPECT_LE(field->width(), 170);
                // Clear of the row's other parts, and inside the card.
                auto rectOf = [row](const QWidget* w) { return QRect(w->mapTo(row, QPoint()), w->size()); };
                const QRect fieldRect = rectOf(field);
                for (const QWidget* other : {static_cast<QWidget*>(row->designButton()),
                                             static_cast<QWidget*>(row->zoneButton()), static_cast<QWidget*>(row->time()),
                                             static_cast<QWidget*>(row->upButton()),
                                             static_cast<QWidget*>(row->downButton()),
                                             static_cast<QWidget*>(row->removeButton())}) {
                    EXPECT_FALSE(fieldRect.intersects(rectOf(other))) << other->accessibleName().toStdString();
                    EXPECT_LE(rectOf(other).right(), row->width() - 1);
                }
                EXPECT_LE(fieldRect.right(), row->width() - 1);
                EXPECT_LE(row->mapTo(card, QPoint(row->width(), 0)).x(), card->width());
                // The zone button is never what gives way.
                EXPECT_EQ(row->zoneButton()->label().place, TimeZoneButton::placeName(row->zoneButton()->timeZoneID()));
                if (row->wrapped()) {
                    wrapped = true;
                    EXPECT_GE(fieldRect.top(), rectOf(row->zoneButton()).bottom());
                    EXPECT_EQ(fieldRect.left(), rectOf(row->zoneButton()).left());
                } else {
                    EXPECT_GT(fieldRect.left(), rectOf(row->zoneButton()).right());
                    EXPECT_LT(fieldRect.right(), rectOf(row->time()).left());
                }
                // The number beside the first line, level with the dial.
                const QLabel* number = card->number(i);
                EXPECT_NEAR(number->mapTo(card, number->rect().center()).y(),
                            row->designButton()->mapTo(card, row->designButton()->rect().center()).y(), 1);
                EXPECT_EQ(row->wrapped(), card->row(0)->wrapped()) << "every row alike";
            }
            if (size.width() >= 1200) {
                EXPECT_FALSE(wrapped) << "a wide window keeps each clock on one line";
            }
            h.shoot(QStringLiteral("clocks-card-placeholder-%1-%2x%3")
                        .arg(QString::fromLatin1(local).replace(u'/', u'-'))
                        .arg(size.width())
                        .arg(size.height()));
        }
    }
}
