// The alarms page on a model with fake time and fake system services: the
// cards write their alarm, weekdays follow the calendar's first day, the
// volume warning and fallback caption, the reliability card, and
// screenshots of the page with a radio alarm and an open station picker.

#include <gtest/gtest.h>

#include <signal.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include <unicode/locid.h>

#include "PulseServer.h"
#include "SinkMonitor.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "settings/AlarmsPage.h"
#include "settings/DirectoryServer.h"
#include "settings/SettingsHarness.h"
#include "settings/ReliabilityCard.h"
#include "settings/StationPicker.h"
#include "settings/SoundEditor.h"
#include "settings/SwitchToggle.h"
#include "shell/SettingsWindow.h"
#include "shell/components/NumberPicker.h"
#include "shell/components/TextLines.h"
#include "shell/components/Theme.h"
#include "shell/components/ThemedButton.h"

using namespace corvane;
using corvane::test::waitUntil;
using corvane::testing::DirectoryServer;
using corvane::testing::ModelHarness;

namespace {

struct PageFixture : ::testing::Test {
    // A real sound server's state, for a test that asks for one; outlives
    // the model that reads it.
    std::unique_ptr<PulseAudio> pulse;
    ModelHarness h;
    DirectoryServer directory;
    QWidget host;
    ThemeProvider provider;
    AlarmsPage* page = nullptr;

    AppModel& make(const AppSettings& settings, const std::vector<WeekdayEntry>& week = weekdaySymbols(icu::Locale("de_DE"))) {
        h.writeSettings(settings);
        AppModel& m = h.make();
        ThemeProvider::attach(&host, &provider);
        provider.setColors(m.theme());
        RadioLinks links;
        links.clipboardText = [] { return std::optional<QString>(); };
        links.directory = directory.options();
        auto* scroll = new QScrollArea(&host);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        page = new AlarmsPage(m, links, nullptr, week);
        scroll->setWidget(page);
        scroll_ = scroll;
        resize({900, 1400});
        host.show();
        return m;
    }
    QScrollArea* scroll_ = nullptr;
    void resize(QSize size) {
        host.resize(size);
        scroll_->setGeometry(host.rect());
    }
    const AlarmSettings& alarm(int i) { return h.model->settings().alarms[std::size_t(i)]; }

};

AppSettings settingsWith(std::initializer_list<std::pair<int, AlarmSettings>> alarms) {
    AppSettings s = ModelHarness::quietSettings();
    for (const auto& [i, a] : alarms) s.alarms[std::size_t(i)] = a;
    return s;
}

TEST_F(PageFixture, FourCardsWriteTheirOwnAlarm) {
    make(ModelHarness::quietSettings());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page->card(i)->enabledSwitch()->text(), QStringLiteral("Wecker %1").arg(i + 1));

    AlarmCard* card = page->card(2);
    QTest::mouseClick(card->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(alarm(2).isEnabled);
    // The pickers write only what the user chose from their menus.
    Q_EMIT card->hourPicker()->activated(6);
    Q_EMIT card->minutePicker()->activated(45);
    EXPECT_EQ(alarm(2).hour, 6);
    EXPECT_EQ(alarm(2).minute, 45);
    for (int other : {0, 1, 3}) EXPECT_EQ(alarm(other), ModelHarness::quietSettings().alarms[std::size_t(other)]);
    // Tuesday 06:59:50 in Berlin: 06:45 has passed, so tomorrow.
    EXPECT_EQ(card->nextAlarmLine(), "Nächster Alarm: morgen, 06:45\u00A0Uhr");
    EXPECT_EQ(page->card(0)->nextAlarmLine(), "Deaktiviert");

    // Every day unticked: a one-time alarm.
    for (QCheckBox* box : card->weekdays()->boxes()) QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(alarm(2).weekdays.empty());
    EXPECT_EQ(card->repeatLine(), "Einmalig – schaltet sich nach dem Klingeln aus");

    // A change made elsewhere reaches the card.
    h.model->editSettings([](AppSettings& s) { s.alarms[2].isEnabled = false; });
    EXPECT_FALSE(card->enabledSwitch()->isChecked());
}

TEST_F(PageFixture, WeekdaysRunFromTheCalendarsFirstDayAndStoreSundayAsOne) {
    struct Case {
        const char* locale;
        int first;  // weekday number of the first box
    };
    for (const Case& c : {Case{"de_DE", 2}, Case{"en_US", 1}}) {
        const std::vector<WeekdayEntry> week = weekdaySymbols(icu::Locale(c.locale));
        WeekdayChecks checks(week);
        ASSERT_EQ(checks.boxes().size(), 7u) << c.locale;
        EXPECT_EQ(week.front().weekday, c.first) << c.locale;
        checks.setDays(WeekdaySet{1});
        // Sunday is the last box with Monday first, the first with Sunday first.
        const std::size_t sundayBox = c.first == 2 ? 6 : 0;
        for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(checks.boxes()[i]->isChecked(), i == sundayBox) << c.locale << i;
        EXPECT_EQ(checks.boxes()[sundayBox]->toolTip(), QString::fromUtf8(c.first == 2 ? "Sonntag" : "Sunday"));
    }

    make(ModelHarness::quietSettings(), weekdaySymbols(icu::Locale("de_DE")));
    WeekdayChecks* checks = page->card(0)->weekdays();
    EXPECT_EQ(checks->boxes().front()->text(), "Mo");
    EXPECT_EQ(checks->boxes().back()->text(), "So");
    QTest::mouseClick(checks->boxes().front(), Qt::LeftButton);  // Monday off
    EXPECT_EQ(alarm(0).weekdays, (WeekdaySet{1, 3, 4, 5, 6, 7}));
    QTest::mouseClick(checks->boxes().back(), Qt::LeftButton);  // Sunday off
    EXPECT_EQ(alarm(0).weekdays, (WeekdaySet{3, 4, 5, 6, 7}));
}

TEST_F(PageFixture, VolumeWarningAndFallbackCaption) {
    const QString warning = QString::fromUtf8("Lautstärke 0 % – dieser Wecker ist nicht zu hören.");
    const QString fallback = QString::fromUtf8("Ersatz-Alarmton, falls Sonvela nicht startet oder stumm bleibt:");
    struct Case {
        bool enabled;
        qint64 volume;
        bool radio;
        AlarmSettings::RadioMode mode;
        bool hasStation;
        bool warns;
        bool fallsBack;
    };
    using M = AlarmSettings::RadioMode;
    const Case cases[] = {
        {true, 0, false, M::randomFavorite, false, true, false},
        {false, 0, false, M::randomFavorite, false, false, false},
        {true, 1, false, M::randomFavorite, false, false, false},
        {true, 0, true, M::randomFavorite, false, false, true},
        {true, 0, true, M::station, true, false, true},
        // A station wake-up without a station rings the sound: its volume counts.
        {true, 0, true, M::station, false, true, false},
        {false, 0, true, M::lastPlayed, false, false, true},
    };
    make(ModelHarness::quietSettings());
    AlarmCard* card = page->card(1);
    for (const Case& c : cases) {
        h.model->editSettings([&](AppSettings& s) {
            AlarmSettings& a = s.alarms[1];
            a.isEnabled = c.enabled;
            a.sound.volume = c.volume;
            a.wakeWithRadio = c.radio;
            a.radioMode = c.mode;
            a.radioStationUUID = c.hasStation ? std::optional<QString>(QStringLiteral("x")) : std::nullopt;
        });
        EXPECT_EQ(card->volumeWarning(), c.warns ? warning : QString())
            << c.enabled << c.volume << c.radio << int(c.mode) << c.hasStation;
        EXPECT_EQ(card->fallbackCaption(), c.fallsBack ? fallback : QString())
            << c.enabled << c.volume << c.radio << int(c.mode) << c.hasStation;
    }

    // The sound editor's slider, as a user would move it.
    h.model->editSettings([](AppSettings& s) {
        s.alarms[1] = AlarmSettings{};
        s.alarms[1].isEnabled = true;
    });
    EXPECT_TRUE(card->volumeWarning().isEmpty());
    card->soundEditor()->volumeSlider()->setValue(0);
    EXPECT_EQ(alarm(1).sound.volume, 0);
    EXPECT_EQ(card->volumeWarning(), warning);
}

TEST_F(PageFixture, ReliabilityCardFollowsMuteAndSleepPrevention) {
    make(ModelHarness::quietSettings());
    ReliabilityCard* card = page->reliabilityCard();
    EXPECT_EQ(card->symbol(), "checkmark.shield.fill");
    EXPECT_TRUE(card->headline().startsWith("Wecker und Timer klingeln in jeder Ansicht"));
    EXPECT_TRUE(card->caption().startsWith("Bei aktivem Wecker verhindert"));

    // As the server tells it, not at a later check.
    h.output.become(OutputState::muted);
    QCoreApplication::processEvents();
    EXPECT_EQ(card->symbol(), "speaker.slash.fill");
    EXPECT_EQ(card->headline(), QString::fromUtf8("Achtung: Der Computer ist stummgeschaltet oder auf 0 % Lautstärke – "
                                                  "Wecker wären nicht zu hören!"));
    h.output.become(OutputState::audible);
    QCoreApplication::processEvents();
    EXPECT_EQ(card->symbol(), "checkmark.shield.fill");

    QTest::mouseClick(page->card(0)->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(card->caption().startsWith("Bei aktivem Wecker verhindert"));
    // The model takes the sleep prevention on its next second; the card
    // shows it with the tick after that (the ticks fall at .005).
    h.advance(2.01);
    EXPECT_TRUE(h.model->powerActivity());
    EXPECT_TRUE(card->caption().startsWith("Solange ein Wecker aktiv ist"));
    EXPECT_TRUE(card->caption().contains("zugeklapptem Laptop"));
}

namespace {
const QString kNoOutputLine =
    QString::fromUtf8("Achtung: Keine Tonausgabe gefunden – Wecker wären nicht zu hören!");

// Whether the card shows `text` as a line of its own, drawn in the warning
// colour.
bool showsWarningLine(ReliabilityCard* card, const QString& text) {
    for (ThemedLabel* l : card->findChildren<ThemedLabel*>()) {
        if (l->text() != text || !l->isVisible()) continue;
        const QImage image = l->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(247, 167, 0)) return true;
    }
    return false;
}
}  // namespace

// No sound server, no output device, or a server that stopped answering:
// nothing would be heard, and the card says which on a line of its own, not
// as a muted output.
TEST_F(PageFixture, ReliabilityCardWarnsWhenThereIsNoOutputAtAll) {
    make(ModelHarness::quietSettings());
    ReliabilityCard* card = page->reliabilityCard();
    const QString unanswered =
        QString::fromUtf8("Achtung: Der Soundserver antwortet nicht – Wecker wären nicht zu hören!");
    const struct {
        OutputState absent;
        QString line;
    } cases[] = {{OutputState::noServer, kNoOutputLine},
                 {OutputState::notAnswering, unanswered},
                 {OutputState::noDevice, kNoOutputLine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        h.output.become(c.absent);
        QCoreApplication::processEvents();
        EXPECT_EQ(card->symbol(), "speaker.slash.fill");
        EXPECT_EQ(card->headline(), c.line);
        EXPECT_TRUE(showsWarningLine(card, c.line));
    }
    h.output.become(OutputState::audible);
    QCoreApplication::processEvents();
    EXPECT_EQ(card->symbol(), "checkmark.shield.fill");
    EXPECT_TRUE(card->headline().startsWith("Wecker und Timer klingeln in jeder Ansicht"));
    EXPECT_FALSE(showsWarningLine(card, kNoOutputLine));
    EXPECT_FALSE(showsWarningLine(card, unanswered));
}

// The same with a real sound server that starts only later: the card clears
// once it appears, without the program being restarted.
TEST_F(PageFixture, ReliabilityCardClearsOnceARealServerAppears) {
    corvane::test::PulseServer server;
    pulse = std::make_unique<PulseAudio>(server.address());
    h.realOutput = pulse.get();
    make(ModelHarness::quietSettings());
    ReliabilityCard* card = page->reliabilityCard();
    EXPECT_TRUE(waitUntil([&] { return card->headline() == kNoOutputLine; }));

    if (!server.start()) GTEST_SKIP() << "no PulseAudio server can run here";
    EXPECT_TRUE(waitUntil([&] { return card->symbol() == "checkmark.shield.fill"; }, 10000));
    EXPECT_TRUE(card->headline().startsWith("Wecker und Timer klingeln in jeder Ansicht"));
}

// A server that accepts and never answers (one frozen before the program
// connects, as one hung at log-in is): within five seconds the card, the
// ringing alert and "Testen" name it; its first answer clears them, and the
// alarm sounds.
TEST_F(PageFixture, AServerThatNeverAnswersIsNamedWithinFiveSecondsUntilItsFirstAnswer) {
    corvane::test::PulseServer server;
    corvane::test::SinkMonitor monitor;
    if (!server.start()) GTEST_SKIP() << "no PulseAudio server can run here";
    monitor.attach(server.address());
    ASSERT_TRUE(waitUntil([&] { return monitor.recording(); }, 10000));
    ::kill(pid_t(server.pid()), SIGSTOP);
    struct Thaw {
        qint64 pid;
        ~Thaw() { ::kill(pid_t(pid), SIGCONT); }
    } thaw{server.pid()};
    pulse = std::make_unique<PulseAudio>(server.address());
    h.realOutput = pulse.get();
    h.realSounds = std::make_unique<StreamingSoundPlayerFactory>(
        [p = pulse.get()] { return std::make_unique<PulseSoundOutput>(*p); });
    AlarmSettings a;
    a.isEnabled = true;
    a.hour = 7;
    a.minute = 0;
    a.sound.source = SoundSource::builtIn;
    a.sound.loop = true;
    AppModel& m = make(settingsWith({{0, a}}));
    ReliabilityCard* card = page->reliabilityCard();
    SoundEditor* editor = page->card(1)->soundEditor();
    QElapsedTimer since;
    since.start();
    h.advance(10.01);  // alarm 1 rings
    ASSERT_EQ(m.alerts().size(), 1u);
    editor->testButton()->click();
    EXPECT_EQ(card->headline().left(6), QStringLiteral("Wecker")) << "nothing is known yet";

    const QString alertLine = QStringLiteral("Ton kann nicht abgespielt werden: kein Soundserver erreichbar.");
    const QString testLine = QStringLiteral("Audioausgabe nicht möglich: kein Soundserver erreichbar.");
    const auto named = [&] {
        return card->headline() == kNoOutputLine && m.alerts()[0].subtitle.contains(alertLine) &&
               editor->previewProblem()->isVisible() && editor->previewProblem()->text() == testLine &&
               editor->testButton()->text() == QStringLiteral("▶  Testen");
    };
    EXPECT_TRUE(waitUntil(named, 6000));
    EXPECT_LT(since.elapsed(), 5600) << "ms until the card, the alert and the test said why";
    EXPECT_TRUE(showsWarningLine(card, kNoOutputLine));

    // Its first answer: the card clears, the alarm rings and is heard.
    ::kill(pid_t(server.pid()), SIGCONT);
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil([&] { return card->symbol() == "checkmark.shield.fill"; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return monitor.loudSince(answered); }, 3000)) << "the alarm does not sound";
    EXPECT_TRUE(waitUntil([&] { return !m.alerts()[0].subtitle.contains(alertLine); }, 3000))
        << m.alerts()[0].subtitle.toStdString();
}

TEST_F(PageFixture, CardTextsFollowTheMinuteNotEveryTick) {
    AlarmSettings a;
    a.isEnabled = true;
    a.hour = 7;
    a.minute = 0;
    make(settingsWith({{0, a}}));
    EXPECT_EQ(page->card(0)->nextAlarmLine(), "Nächster Alarm: heute, 07:00\u00A0Uhr");
    // 06:59:50 → 07:00:05: the alarm rang, the next one is tomorrow.
    h.advance(15.0);
    EXPECT_EQ(page->card(0)->nextAlarmLine(), "Nächster Alarm: morgen, 07:00\u00A0Uhr");
}

// Out of line: GCC's sanitizer build otherwise warns that the inlined
// copies of the optional station fields may be uninitialised.
[[gnu::noinline]] AlarmSettings radioWakeAlarm() {
    AlarmSettings radio;
    radio.isEnabled = true;
    radio.hour = 6;
    radio.minute = 30;
    radio.weekdays = WeekdaySet{2, 3, 4, 5, 6};
    radio.wakeWithRadio = true;
    radio.radioMode = AlarmSettings::RadioMode::station;
    radio.radioStationUUID = QStringLiteral("u-1");
    radio.radioStationName = QStringLiteral("Radio Eins");
    radio.fadeSeconds = 45;
    radio.radioVolume = 60;
    return radio;
}

class Screenshots : public ::testing::TestWithParam<ThemeMode> {};

// In the settings window as the user sees it, the narrowest one, tall enough
// for the whole page.
TEST_P(Screenshots, PageWithARadioAlarmAndAnOpenPicker) {
    corvane::testing::SettingsHarness h;
    DirectoryServer directory;
    directory.body = corvane::testing::kStations;
    const RadioLinks saved = defaultRadioLinks();
    defaultRadioLinks().directory = directory.options();

    const AlarmSettings radio = radioWakeAlarm();
    AlarmSettings quiet;
    quiet.isEnabled = true;
    quiet.sound.volume = 0;
    AppSettings s = settingsWith({{0, radio}, {1, quiet}});
    s.theme = GetParam();
    SettingsRoot& root = h.open(s, SettingsCategory::alarms, {820, 1560});
    auto* page = root.findChild<AlarmsPage*>();
    ASSERT_NE(page, nullptr);
    const char* suffix = GetParam() == ThemeMode::dark ? "dark" : "light";
    h.shoot(QStringLiteral("alarms_page_%1").arg(suffix));

    RadioWakeEditor* editor = page->card(0)->radioEditor();
    QTest::mouseClick(editor->searchButton(), Qt::LeftButton);
    StationPicker* picker = editor->picker();
    ASSERT_NE(picker, nullptr);
    QTest::keyClicks(picker->searchField(), QStringLiteral("Radio"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picker->results().size() == 2; }));
    h.settle();
    // The popup is a window of its own: draw it where it stands over the page.
    QPixmap shot = root.grab();
    QPainter p(&shot);
    QWidget* popup = picker->window();
    popup->render(&p, root.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))));
    p.end();
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/alarms_station_picker_%1.png").arg(suffix)));
    defaultRadioLinks() = saved;
}

INSTANTIATE_TEST_SUITE_P(Themes, Screenshots, ::testing::Values(ThemeMode::light, ThemeMode::dark));

}  // namespace

namespace {

// Not a check: the end-to-end script runs this to learn where the controls
// of the first alarm card stand in a fresh settings window, so its pointer
// clicks follow the layout instead of numbers written into the script.
TEST(AlarmsEndToEnd, Probe) {
    const QByteArray out = qgetenv("CORVANE_E2E_PROBE");
    if (out.isEmpty()) GTEST_SKIP() << "run by tests/settings/alarm_end_to_end.sh";
    // The program finds the sound output as this process does (none under
    // the scripts): the reliability card's first line, and with it where
    // everything below stands, follows what it finds.
    PulseAudio pulse;
    waitUntil([&] { return pulse.isConnected() || pulse.outputState() == OutputState::noServer; }, 3000);
    corvane::testing::SettingsHarness h;
    h.realOutput = &pulse;
    SettingsRoot& root = h.open(ModelHarness::quietSettings(), SettingsCategory::alarms,
                                {SettingsWindow::kWidth, SettingsWindow::kHeight});
    auto* page = root.findChild<AlarmsPage*>();
    ASSERT_NE(page, nullptr);
    QFile file(QString::fromLocal8Bit(out));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    auto put = [&](const char* name, const QWidget* w) {
        const QPoint c = w->mapTo(&root, w->rect().center());
        file.write(QStringLiteral("%1_x=%2\n%1_y=%3\n").arg(QLatin1String(name)).arg(c.x()).arg(c.y()).toLatin1());
    };
    for (CategoryButton* b : root.findChildren<CategoryButton*>())
        if (b->category() == SettingsCategory::alarms) put("category", b);
    AlarmCard* card = page->card(0);
    put("switch", card->enabledSwitch());
    put("hour", card->hourPicker());
    put("minute", card->minutePicker());
    for (std::size_t i = 0; i < card->weekdays()->boxes().size(); ++i)
        put(QStringLiteral("day%1").arg(i).toLatin1().constData(), card->weekdays()->boxes()[i]);
}

}  // namespace
