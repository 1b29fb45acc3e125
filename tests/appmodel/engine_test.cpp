// Start-up, the heartbeat, saving and the settings window.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <optional>

#include "LogCapture.h"
#include "appmodel/ModelHarness.h"
#include "platform/AtomicFile.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Creates any missing parent folders, then writes one byte so the path exists as a non-empty file;
// a failed open ends only this helper through ASSERT_TRUE, and the calling test still carries the
// failure.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Puts text that cannot be parsed at the settings path before the model is made, so its start-up
// load fails.
void writeDamagedSettings(const ModelHarness& h) {
    QDir().mkpath(h.paths.dataFolder);
    QFile f(h.settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
}

}  // namespace

// A failed load falls back to defaults with four alarms and sets a save-status message, yet the
// unreferenced media file survives, unlike the orphan that start-up cleanup deletes after a good
// load.
TEST(StartUp, DamagedFileGivesDefaultsAndMessageAndKeepsMedia) {
    ModelHarness h;
    writeDamagedSettings(h);
    const QString orphan = h.mediaFolder() + QStringLiteral("/ton-alt-1.wav");
    touch(orphan);
    AppModel& m = h.make();
    h.settleWrites();
    EXPECT_TRUE(m.saveStatusText().has_value());
    EXPECT_EQ(m.settings().alarms.size(), 4u);
    EXPECT_TRUE(QFile::exists(orphan)) << "a failed load must never delete media";
}

// The user whose settings were just reset must be able to read why: the
// frame the window reports at start is saved at once, and that save must not
// clear the message. The user's own next change, once saved, does.
TEST(StartUp, TheLoadMessageStaysUntilTheUsersOwnChangeIsSaved) {
    // The load message must start with the German "could not be loaded (" prefix; its full text is
    // kept so later checks can compare against it exactly.
    ModelHarness h;
    writeDamagedSettings(h);
    AppModel& m = h.make();
    ASSERT_TRUE(m.saveStatusText());
    const QString message = *m.saveStatusText();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Die Einstellungen konnten nicht geladen werden (")));

    // Two frame edits count as the window reporting its position, not as the user's own change.
    m.editSettings([](AppSettings& s) { s.windowLeft = 40; });
    m.editSettings([](AppSettings& s) { s.windowTop = 30; });
    // 0.8 s passes the 0.7 s save delay measured from the last edit, so the frame save has run
    // once settleWrites returns.
    h.advance(0.8);
    h.settleWrites();
    EXPECT_TRUE(QFileInfo::exists(h.settingsFile()));  // the frame was saved
    EXPECT_EQ(m.saveStatusText(), message);

    // A failing save shows its own cause; the next frame save that succeeds
    // brings the load message back.
    {
        // While the fault is in scope, the write stage fails with ENOSPC, so the frame save below
        // fails and its own cause replaces the load message.
        corvane::testing::ScopedWriteFault fault(WriteStage::write, ENOSPC);
        m.editSettings([](AppSettings& s) { s.windowLeft = 50; });
        h.advance(0.8);
        h.settleWrites();
    }
    EXPECT_EQ(m.saveStatusText(),
              QStringLiteral("Einstellungen konnten nicht gespeichert werden: Kein Speicherplatz mehr frei"));
    // This frame save succeeds, and since no user change has been saved yet, the load message
    // comes back.
    m.editSettings([](AppSettings& s) { s.windowLeft = 60; });
    h.advance(0.8);
    h.settleWrites();
    EXPECT_EQ(m.saveStatusText(), message);

    // A change of the user's own that cannot be saved keeps waiting: when
    // a later save carries it, the message goes.
    {
        // A rename-stage failure makes the user's name change unsaved, so it stays pending.
        corvane::testing::ScopedWriteFault fault(WriteStage::rename, ENOSPC);
        m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("Anna"); });
        h.advance(0.8);
        h.settleWrites();
    }
    EXPECT_NE(m.saveStatusText(), message);
    // This frame save also carries the still unsaved name from the failed save, so it counts as
    // the user's own change and clears the message.
    m.editSettings([](AppSettings& s) { s.windowLeft = 70; });
    h.advance(0.8);
    h.settleWrites();
    EXPECT_FALSE(m.saveStatusText());
}

// Only files under the media folder that no setting names are removed at start-up.
TEST(StartUp, CleanupKeepsEveryReferencedFileOnly) {
    ModelHarness h;
    const QString media = h.mediaFolder();
    const QString countdownSound = media + QStringLiteral("/ton-gong-A1B2C3.wav");
    const QString clockImage = media + QStringLiteral("/zifferblatt-uhr-D4E5F6.png");
    const QString sharedImage = media + QStringLiteral("/zifferblatt-alle-0F0F0F.png");
    const QString orphan = media + QStringLiteral("/ton-weg-ABCDEF.wav");
    // Each file needs real content on disk, because the model decides what to keep by path.
    for (const QString& p : {countdownSound, clockImage, sharedImage, orphan}) touch(p);

    AppSettings s = ModelHarness::quietSettings();
    s.countdowns[1].sound.customFilePath = countdownSound;
    s.clocks[0].dialImagePath = clockImage;
    s.dialImagePath = sharedImage;
    // The shared dial path still counts as referenced while the custom dial is off, so it is kept.
    s.useCustomDial = false;  // still referenced
    h.writeSettings(s);
    // Cleanup runs while the model is made; settleWrites waits for its file work before the
    // checks.
    h.make();
    h.settleWrites();
    EXPECT_TRUE(QFile::exists(countdownSound));
    EXPECT_TRUE(QFile::exists(clockImage));
    EXPECT_TRUE(QFile::exists(sharedImage));
    EXPECT_FALSE(QFile::exists(orphan));
}

// make(false) builds the model without starting it, so no timer may be pending and no per-second
// work such as the greeting has run yet.
TEST(StartUp, NothingTicksBeforeStartAndTheFirstTickDoesTheSecondsWork) {
    ModelHarness h;
    AppModel& m = h.make(false);
    EXPECT_EQ(h.timers->pendingCount(), 0);
    EXPECT_TRUE(m.greetingText().isEmpty());
    // start() runs the first tick at once, which fills the greeting, then schedules the tick timer
    // and the widget refresh.
    m.start();
    EXPECT_EQ(m.greetingText(), QStringLiteral("Guten Morgen, Anna!"));
    EXPECT_EQ(h.timers->pendingCount(), 2);  // the tick and the widget refresh
}

// --- Tick rates ---------------------------------------------------------------

TEST(TickRate, FollowsWhatIsShownAndWhatRuns) {
    // The table fits this rule: a running stopwatch, or an analog face with a smooth second hand
    // and no world map, gives fast; otherwise a running countdown gives medium; anything else
    // gives second. For example, analog, smooth, world map and a countdown gives medium.
    struct Case {
        ClockDisplayMode mode;
        bool smooth;
        bool worldMap;
        bool stopwatch;
        bool countdown;
        AppModel::TickRate rate;
    };
    using R = AppModel::TickRate;
    const ClockDisplayMode A = ClockDisplayMode::analog, D = ClockDisplayMode::digital;
    const Case cases[] = {
        {D, true, false, false, false, R::second},  {A, true, false, false, false, R::fast},
        {A, false, false, false, false, R::second}, {A, true, true, false, false, R::second},
        {D, false, false, true, false, R::fast},    {D, false, false, false, true, R::medium},
        {D, false, false, true, true, R::fast},     {A, true, true, false, true, R::medium},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh harness, so no stopwatch, countdown or setting leaks into the
        // next row.
        ModelHarness h;
        AppModel& m = h.make();
        m.editSettings([&](AppSettings& s) {
            s.displayMode = c.mode;
            s.smoothSecondHand = c.smooth;
            s.showWorldMap = c.worldMap;
        });
        if (c.stopwatch) m.stopwatchServices()[0].start();
        if (c.countdown) m.countdownServices()[1].start(60);
        // The streamed fields name the failing row in the test output.
        EXPECT_EQ(m.rate(), c.rate) << int(c.mode) << c.smooth << c.worldMap << c.stopwatch << c.countdown;
    }
}

// The rate must already be fast when the loaded settings ask for it, before any edit re-evaluates
// it.
TEST(TickRate, ASmoothSecondHandTicksFastFromLaunch) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.displayMode = ClockDisplayMode::analog;
    s.smoothSecondHand = true;
    h.writeSettings(s);
    AppModel& m = h.make();
    EXPECT_EQ(m.rate(), AppModel::TickRate::fast);
    const int fired = h.timers->firedCount();
    // At the fast rate a tick comes every 40 ms, so 0.2 s gives 200 / 40 = 5 firings.
    h.advance(0.2);
    EXPECT_EQ(h.timers->firedCount(), fired + 5);
}

TEST(TickRate, IntervalsAndTheSecondAlignment) {
    // The second rate waits for the next whole second plus 5 ms: at .250 that is 1000 - 250 + 5 =
    // 755 ms, and exactly on a second it is 1005. Medium and fast use fixed intervals of 200 and
    // 40 ms, whatever the time.
    const qint64 t = utcMs(2026, 3, 10, 5, 0, 0, 250);
    EXPECT_EQ(AppModel::tickInterval(AppModel::TickRate::second, t), 755);
    EXPECT_EQ(AppModel::tickInterval(AppModel::TickRate::second, t - 250), 1005);
    EXPECT_EQ(AppModel::tickInterval(AppModel::TickRate::medium, t), 200);
    EXPECT_EQ(AppModel::tickInterval(AppModel::TickRate::fast, t), 40);

    ModelHarness h;
    h.clock.advance(0.3);  // 06:59:50.300
    AppModel& m = h.make();
    // From .300 the first aligned tick comes 705 ms later, at 51.005, and each later tick comes a
    // second after that.
    h.advance(0.705);
    EXPECT_EQ(m.now().toMSecsSinceEpoch(), utcMs(2026, 3, 10, 5, 59, 51, 5));
    h.advance(1.0);
    EXPECT_EQ(m.now().toMSecsSinceEpoch(), utcMs(2026, 3, 10, 5, 59, 52, 5));
}

TEST(TickRate, ARateChangeReplacesThePendingTimerAndAnEqualRateKeepsIt) {
    ModelHarness h;
    AppModel& m = h.make();
    const int before = h.timers->firedCount();
    // Starting a stopwatch raises the rate, so the pending one-second timer must be replaced by a
    // 40 ms one, which then fires within 0.04 s.
    m.stopwatchServices()[0].start();  // second -> fast
    EXPECT_EQ(m.rate(), AppModel::TickRate::fast);
    h.advance(0.04);
    EXPECT_EQ(h.timers->firedCount(), before + 1);
    // Re-evaluating to an equal rate must not add a timer, so only the tick and the widget refresh
    // stay pending.
    m.setSelectedCategory(SettingsCategory::alarms);  // re-evaluates, same rate
    EXPECT_EQ(h.timers->pendingCount(), 2);
}

// --- Per-second work -------------------------------------------------------------

// The output's state is taken once at the start and then as the server
// tells it: the alarms page turns at once, and no tick asks again.
TEST(PerSecond, TheOutputStateIsTakenAtTheStartAndFollowsItsChangesWithoutATick) {
    // Muted before make(), so the single query made at start must already report silence.
    ModelHarness h;
    h.output.silent = true;  // muted before the program starts
    AppModel& m = h.make();
    EXPECT_TRUE(m.systemAudioSilent());
    const int asked = h.output.asked;
    // asked counts queries to the output; fifteen seconds of ticks must not raise it.
    h.advance(15.0);
    EXPECT_EQ(h.output.asked, asked) << "the tick asked the output";

    QSignalSpy changes(&m, &AppModel::systemAudioSilentChanged);
    // Changes arrive as notifications, so processEvents must deliver them before the model can
    // reflect the new state.
    h.output.become(OutputState::audible);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m.systemAudioSilent());
    h.output.become(OutputState::notAnswering);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.systemAudioUnanswered());
    // Each of the two changes of state emits the signal once.
    EXPECT_EQ(changes.count(), 2);
}

// Ticks fall at .005 past each second, and wall time here is an hour behind local time, so the
// start is 10:59:50 local time.
TEST(PerSecond, WorkRunsInItsOrder) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.theme = ThemeMode::dusk;
    s.dusk.source = DuskSource::schedule;
    s.dusk.dayStartHour = 11;
    s.dusk.dayStartMinute = 0;
    s.dusk.transitionMinutes = 0;  // day begins at once at 11:00
    h.writeSettings(s);
    h.clock.setWall(utcMs(2026, 3, 10, 9, 59, 50));  // 10:59:50
    AppModel& m = h.make();
    h.advance(9.5);  // 10:59:59.500
    std::vector<QString> log;
    // The inhibitor writes into the same log, so sleep prevention takes its place in the order
    // next to the model's signals.
    h.inhibitor->log = &log;
    // note builds one closure for each label; what is copied by value, while the log is shared by
    // reference.
    auto note = [&](const char* what) { return [&log, what] { log.push_back(QString::fromLatin1(what)); }; };
    QObject::connect(&m, &AppModel::greetingTextChanged, note("greeting"));
    QObject::connect(&m, &AppModel::alertsChanged, note("alert"));
    QObject::connect(&m, &AppModel::themeChanged, note("theme"));
    // Armed now; the sleep prevention follows at the next second's pass.
    m.editSettings([](AppSettings& s) {
        // The alarm is set for 11:00, the same second the dusk schedule begins the day, so one
        // tick has to do all four kinds of work.
        s.alarms[0].isEnabled = true;
        s.alarms[0].hour = 11;
        s.alarms[0].minute = 0;
    });
    // Entries caused by the edit itself are dropped, so only the tick's work is compared.
    log.clear();
    // 10:59:59.500 plus 0.6 s passes the tick at 11:00:00.005, which must greet, alert, inhibit
    // and switch the theme in this order.
    h.advance(0.6);  // the tick at 11:00:00.005
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("greeting"), QStringLiteral("alert"),
                                         QStringLiteral("inhibit"), QStringLiteral("theme")}));
}

// The two ticks share the seconds field 05, yet they are a minute apart, so the second tick must
// still count as a new second and fire the 07:00 alarm.
TEST(PerSecond, ATickExactlyAMinuteLaterIsANewSecond) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.alarms[0].isEnabled = true;
    s.alarms[0].hour = 7;
    s.alarms[0].minute = 0;
    h.writeSettings(s);
    h.clock.setWall(utcMs(2026, 3, 10, 5, 59, 5));
    // Unstarted, so only the two manual tick() calls run any per-second work.
    AppModel& m = h.make(false);
    m.tick();  // 06:59:05
    h.clock.advance(60.0);
    m.tick();  // 07:00:05, the same seconds field
    ASSERT_EQ(m.alerts().size(), 1u);
}

TEST(PerSecond, AOneTimeAlarmSwitchesOffThenAlertsWhileTheActivityStaysHeld) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.alarms[2].isEnabled = true;
    s.alarms[2].hour = 7;
    s.alarms[2].minute = 0;
    // Empty weekdays make the alarm a one-time alarm, which switches itself off when it fires.
    s.alarms[2].weekdays = {};
    h.writeSettings(s);
    AppModel& m = h.make();
    EXPECT_EQ(m.activeAlarmsText(), QStringLiteral("Wecker: 07:00"));
    // Sleep prevention is already held for the armed alarm.
    ASSERT_EQ(h.inhibitor->acquired, 1);
    std::vector<QString> log;
    QObject::connect(&m, &AppModel::alertsChanged, [&] { log.push_back(QStringLiteral("alert")); });
    QObject::connect(&m, &AppModel::activeAlarmsTextChanged, [&] { log.push_back(QStringLiteral("text")); });
    // Make runs at 06:59:50 local time, so 10.01 s later the tick at 07:00:00.005 fires the alarm.
    h.advance(10.01);  // 07:00:00.005
    ASSERT_EQ(m.alerts().size(), 1u);
    // The alarm is switched off and its text updated before the alert is raised.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("text"), QStringLiteral("alert")}));
    EXPECT_TRUE(m.activeAlarmsText().isEmpty());
    EXPECT_FALSE(m.settings().alarms[2].isEnabled);
    // From the armed alarm to the open alert without a gap.
    EXPECT_EQ(h.inhibitor->acquired, 1);
    // No release in between: the hold passes straight from the armed alarm to the open alert.
    EXPECT_EQ(h.inhibitor->released, 0);
    // 0.8 s passes the save delay after the alarm switched itself off, so reloading from disk
    // shows the disabled state.
    h.advance(0.8);
    h.settleWrites();
    EXPECT_FALSE(SettingsService(h.paths).load().settings.alarms[2].isEnabled);
}

// --- Timers' texts --------------------------------------------------------------------

TEST(TimerTexts, StopwatchTruncatesHundredths) {
    // 3723.456 s is 1 h 2 min 3.456 s; hundredths are cut, not rounded, giving .45, and the
    // stopwatch that never started reads zero.
    ModelHarness h;
    AppModel& m = h.make();
    m.stopwatchServices()[1].start();
    h.clock.advance(3723.456);
    m.tick();
    EXPECT_EQ(m.stopwatchTexts()[1], QStringLiteral("01:02:03.45"));
    EXPECT_EQ(m.stopwatchTexts()[0], QStringLiteral("00:00:00.00"));
}

TEST(TimerTexts, CountdownCompletesStateFirstThenAlertNamingTheDurationThatRan) {
    ModelHarness h;
    AppModel& m = h.make();
    std::vector<QString> order;
    // The signal carries an int, which the lambda takes and ignores.
    QObject::connect(&m, &AppModel::countdownStatesChanged,
                     [&](int) { order.push_back(QStringLiteral("state")); });
    QObject::connect(&m, &AppModel::alertRaised, [&] { order.push_back(QStringLiteral("alert")); });
    // Minutes are set first and then hours and seconds are forced to 0, so the total is exactly 60
    // regardless of the harness defaults.
    m.setCountdownDuration(0, AppModel::DurationComponent::minutes, 1);  // 00:01:00 with 0 h
    m.setCountdownDuration(0, AppModel::DurationComponent::hours, 0);
    m.setCountdownDuration(0, AppModel::DurationComponent::seconds, 0);
    ASSERT_EQ(m.settings().countdowns[0].durationSeconds, 60);
    // start() returns whether the countdown started; it runs with the 60 s given, not with a value
    // read later from the settings.
    ASSERT_TRUE(m.countdownServices()[0].start(60));
    order.clear();
    // Edited while it runs: the setting changes, the countdown does not.
    m.setCountdownDuration(0, AppModel::DurationComponent::minutes, 5);
    EXPECT_EQ(m.settings().countdowns[0].durationSeconds, 300);
    EXPECT_EQ(m.countdownServices()[0].duration(), 60);
    h.advance(30.0);
    EXPECT_EQ(m.countdownTexts()[0], QStringLiteral("00:00:30"));
    // 30.2 s more passes the 60 s mark, so the tick that follows completes the countdown.
    h.advance(30.2);
    ASSERT_EQ(m.alerts().size(), 1u);
    EXPECT_EQ(m.countdownStates()[0], CountdownState::idle);
    // On completion the service takes the duration edited during the run.
    EXPECT_EQ(m.countdownServices()[0].duration(), 300);  // ready for the next run
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("state"), QStringLiteral("alert")}));
    // The subtitle names the 00:01:00 that actually ran, not the new 00:05:00 the countdown now
    // shows.
    EXPECT_EQ(m.alerts()[0].title, QStringLiteral("Countdown 1 abgelaufen"));
    EXPECT_TRUE(m.alerts()[0].subtitle.startsWith(QStringLiteral("Dauer 00:01:00 – ")))
        << m.alerts()[0].subtitle.toStdString();
    EXPECT_EQ(m.countdownTexts()[0], QStringLiteral("00:05:00"));
}

TEST(TimerTexts, DurationComponentsAreClamped) {
    ModelHarness h;
    AppModel& m = h.make();
    // Hours and seconds are zeroed first, so only the clamped minutes show in the total.
    m.setCountdownDuration(1, AppModel::DurationComponent::hours, 0);
    m.setCountdownDuration(1, AppModel::DurationComponent::seconds, 0);
    // 75 minutes is clamped to 59, not carried into hours.
    m.setCountdownDuration(1, AppModel::DurationComponent::minutes, 75);
    EXPECT_EQ(m.countdownDuration(1, AppModel::DurationComponent::minutes), 59);
    m.setCountdownDuration(1, AppModel::DurationComponent::hours, 30);
    // 30 hours is clamped to 23, so 23·3600 + 59·60 = 86340 seconds.
    EXPECT_EQ(m.settings().countdowns[1].durationSeconds, 23 * 3600 + 59 * 60);
    // Negative seconds are clamped to 0, leaving the text 23:59:00.
    m.setCountdownDuration(1, AppModel::DurationComponent::seconds, -4);
    EXPECT_EQ(m.countdownDuration(1, AppModel::DurationComponent::seconds), 0);
    EXPECT_EQ(m.countdownTexts()[1], QStringLiteral("23:59:00"));
}

// --- Saving ------------------------------------------------------------------------------

TEST(Saving, TenChangesGiveOneWriteSevenTenthsAfterTheLast) {
    // A save replaces the settings file and so gives it a new inode; an unchanged inode means
    // nothing was written.
    ModelHarness h;
    AppModel& m = h.make();
    const ino_t initial = ModelHarness::inodeOf(h.settingsFile());
    // Changes 0.1 s apart keep restarting the 0.7 s delay, so none of the ten is written early.
    for (int i = 0; i < 10; ++i) {
        m.editSettings([i](AppSettings& s) { s.userName = QStringLiteral("Name %1").arg(i); });
        h.advance(0.1);
        h.settleWrites();
        EXPECT_EQ(ModelHarness::inodeOf(h.settingsFile()), initial) << "written early, change " << i;
    }
    // 0.1 + 0.59 = 0.69 s since the last change, just short of the delay.
    h.advance(0.59);  // 0.69 s after the last change
    h.settleWrites();
    EXPECT_EQ(ModelHarness::inodeOf(h.settingsFile()), initial);
    // 0.71 s has now passed, so exactly this one write happens.
    h.advance(0.02);
    h.settleWrites();
    const ino_t written = ModelHarness::inodeOf(h.settingsFile());
    EXPECT_NE(written, initial);
    h.advance(5.0);
    h.settleWrites();
    EXPECT_EQ(ModelHarness::inodeOf(h.settingsFile()), written) << "a second write followed";

    // A separate reader proves the last of the ten values reached the disk.
    SettingsService reader(h.paths);
    EXPECT_EQ(reader.load().settings.userName, QStringLiteral("Name 9"));
}

TEST(Saving, AnEqualValueDerivesAndSchedulesNothing) {
    ModelHarness h;
    AppModel& m = h.make();
    // Waiting lets the refresh scheduled at start fire, so the count of pending timers stays
    // steady.
    h.advance(2.0);  // let the start-up widget refresh pass
    QSignalSpy settings(&m, &AppModel::settingsChanged);
    const int pending = h.timers->pendingCount();
    // Three ways of handing over an unchanged value: a set, an empty edit and a direct change
    // report. None may emit the signal or schedule a save.
    m.setSettings(m.settings());
    m.editSettings([](AppSettings&) {});
    m.settingsDidChange(m.settings());
    EXPECT_EQ(settings.count(), 0);
    EXPECT_EQ(h.timers->pendingCount(), pending);
}

TEST(Saving, QuittingDuringTheDelayWritesOnceSynchronouslyAndStopsEverything) {
    ModelHarness h;
    AppModel& m = h.make();
    m.countdownServices()[0].start(100);
    m.stopwatchServices()[1].start();
    // Running timers are set up so shutdown has something to stop.
    h.advance(0.5);
    const ino_t initial = ModelHarness::inodeOf(h.settingsFile());
    m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("Bis gleich"); });
    // 0.3 s is inside the 0.7 s delay, so the save is still waiting when shutdown comes.
    h.advance(0.3);
    m.shutdown();
    // No settleWrites before this check: shutdown must already have written the file
    // synchronously.
    const ino_t written = ModelHarness::inodeOf(h.settingsFile());
    EXPECT_NE(written, initial);
    EXPECT_EQ(SettingsService(h.paths).load().settings.userName, QStringLiteral("Bis gleich"));
    // Resetting the timers changed the tick rate; nothing may be scheduled.
    EXPECT_EQ(h.timers->pendingCount(), 0);
    // Shutdown resets both running timers to idle.
    EXPECT_EQ(m.countdownStates()[0], CountdownState::idle);
    EXPECT_EQ(m.stopwatchStates()[1], StopwatchState::idle);
    // Five more seconds must bring no second, delayed write.
    h.advance(5.0);
    h.settleWrites();
    EXPECT_EQ(ModelHarness::inodeOf(h.settingsFile()), written);
}

// At the end nothing can be shown any more: a save that fails then is
// written to the log with its cause, and one that succeeds leaves no line.
TEST(Saving, AFailedSaveAtQuitIsLoggedWithItsCause) {
    // The same shutdown runs with and without a write fault; a good save must leave no log line.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing save" : "good save");
        ModelHarness h;
        AppModel& m = h.make();
        m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("Bis gleich"); });
        corvane::test::LogCapture log;
        {
            // The fault exists only in the failing run and only for the span of shutdown().
            std::optional<corvane::testing::ScopedWriteFault> fault;
            if (fails) fault.emplace(WriteStage::write, ENOSPC);
            m.shutdown();
        }
        if (!fails) {
            EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();
            continue;
        }
        // The widget's snapshot, written on the way out too, fails alike.
        ASSERT_EQ(log.lines.size(), 2) << log.lines.join(u'\n').toStdString();
        // The widget snapshot is written first on the way out, so its failure is the first line
        // and the settings failure, ending with the ENOSPC cause, is the second.
        EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("Die Datei für das Widget konnte nicht geschrieben")))
            << log.lines[0].toStdString();
        EXPECT_TRUE(log.lines[1].contains(QStringLiteral("nicht gespeichert"))) << log.lines[1].toStdString();
        EXPECT_TRUE(log.lines[1].endsWith(QStringLiteral("Kein Speicherplatz mehr frei")))
            << log.lines[1].toStdString();
    }
}

TEST(Saving, AFailedWriteShowsAndTheNextSuccessClears) {
    ModelHarness h;
    AppModel& m = h.make();
    // A folder where the settings file should be makes the rename fail.
    const QString file = h.settingsFile();
    QFile::remove(file);
    QDir().mkpath(file + QStringLiteral("/blocker"));
    m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("A"); });
    h.advance(0.8);
    h.settleWrites();
    ASSERT_TRUE(m.saveStatusText().has_value());
    // With the folder gone, the next save succeeds and must clear the failure text.
    QDir(file).removeRecursively();
    m.editSettings([](AppSettings& s) { s.userName = QStringLiteral("B"); });
    h.advance(0.8);
    h.settleWrites();
    EXPECT_FALSE(m.saveStatusText().has_value());
}

TEST(Saving, ChangeHandlingFollowsTheFieldsThatChanged) {
    ModelHarness h;
    AppModel& m = h.make();
    QSignalSpy display(&m, &AppModel::displayModeChanged);
    QSignalSpy window(&m, &AppModel::windowOptionsChanged);
    // Only the signal tied to the changed field fires, and the tick rate is re-evaluated for the
    // new display mode.
    m.editSettings([](AppSettings& s) { s.displayMode = ClockDisplayMode::analog; });
    ASSERT_EQ(display.count(), 1);
    EXPECT_EQ(m.rate(), AppModel::TickRate::fast);
    // A window option emits windowOptionsChanged without touching the display signal.
    m.editSettings([](AppSettings& s) { s.topmost = true; });
    EXPECT_EQ(window.count(), 1);
    // Turning off the system user name makes the greeting take the stored name at once.
    m.editSettings([](AppSettings& s) {
        s.useSystemUserName = false;
        s.userName = QStringLiteral("Ben");
    });
    EXPECT_EQ(m.greetingText(), QStringLiteral("Guten Morgen, Ben!"));

    // The colour field keeps the text as typed when it names the same colour.
    m.setCustomBackgroundHex(QStringLiteral("#abcdef"));
    // #ABCDEF names the same colour as the typed #abcdef, so the field keeps the user's spelling.
    m.editSettings([](AppSettings& s) { s.customBackgroundColor = QStringLiteral("#ABCDEF"); });
    EXPECT_EQ(m.customBackgroundHex(), QStringLiteral("#abcdef"));
    // A different colour replaces the typed text and clears any error shown for it.
    m.setBackgroundHexError(QStringLiteral("falsch"));
    m.editSettings([](AppSettings& s) { s.customBackgroundColor = QStringLiteral("#102030"); });
    EXPECT_EQ(m.customBackgroundHex(), QStringLiteral("#102030"));
    EXPECT_FALSE(m.backgroundHexError().has_value());
}

TEST(Saving, APreviewStopsOnlyWhenItsOwnSoundChangesInWhatIsHeard) {
    ModelHarness h;
    AppModel& m = h.make();
    // Slot index 1 is the second alarm; its id marks which sound owns the preview.
    const SoundSlot alarm2{SoundSlot::Kind::alarm, 1};
    auto preview = [&] { m.audio().play(AudioChannel::preview, *m.sound(alarm2), alarm2.id()); };
    preview();
    // A volume change on the previewed sound leaves the preview playing.
    m.editSettings([](AppSettings& s) { s.alarms[1].sound.volume = 20; });
    EXPECT_EQ(m.audio().previewOwner(), alarm2.id());
    // A loop change on a different alarm does not touch this preview.
    m.editSettings([](AppSettings& s) { s.alarms[2].sound.loop = !s.alarms[2].sound.loop; });
    EXPECT_EQ(m.audio().previewOwner(), alarm2.id());
    // Its own loop setting changing stops the preview and clears the owner.
    m.editSettings([](AppSettings& s) { s.alarms[1].sound.loop = !s.alarms[1].sound.loop; });
    EXPECT_FALSE(m.audio().previewOwner().has_value());
    preview();
    // A changed system sound name on the previewed sound also stops it.
    m.editSettings([](AppSettings& s) {
        s.alarms[1].sound.systemSoundName = s.alarms[1].sound.systemSoundName + QStringLiteral("x");
    });
    EXPECT_FALSE(m.audio().previewOwner().has_value());
}

// --- Settings window ------------------------------------------------------------------------

TEST(Navigation, OpenFrontAndClose) {
    ModelHarness h;
    AppModel& m = h.make();
    QSignalSpy opened(&m, &AppModel::settingsOpenChanged);
    QSignalSpy fronted(&m, &AppModel::showSettingsRequested);
    // Closing a window that is already closed emits nothing.
    m.setSettingsOpen(false);
    EXPECT_EQ(opened.count(), 0);

    // The first opening without a category selects display.
    m.openSettings();
    EXPECT_EQ(m.selectedCategory(), SettingsCategory::display);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_TRUE(opened.at(0).at(0).toBool());

    // Opening again with a category switches the selection and brings the window to the front
    // without a second open signal.
    m.openSettings(SettingsCategory::alarms);
    EXPECT_EQ(m.selectedCategory(), SettingsCategory::alarms);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(fronted.count(), 1);

    m.setHighlightedClockID(m.settings().clocks[0].id);
    // Closing clears the highlighted clock.
    m.setSettingsOpen(false);
    EXPECT_EQ(opened.count(), 2);
    EXPECT_FALSE(m.highlightedClockID().has_value());
    // Reopening without a category keeps the last one chosen.
    m.openSettings();
    EXPECT_EQ(m.selectedCategory(), SettingsCategory::alarms);
}

TEST(Navigation, CategoriesInOrderWithTitles) {
    QStringList raws, titles;
    // Every case must survive the round trip from raw value back to enum; the joins below fix both
    // the order and the German titles.
    for (SettingsCategory c : allCases<SettingsCategory>()) {
        raws << rawValue(c);
        titles << title(c);
        EXPECT_EQ(fromRawValue<SettingsCategory>(rawValue(c)), c);
    }
    EXPECT_EQ(raws.join(u','),
              QStringLiteral("general,display,worldMap,design,alarms,countdown,stopwatch,about"));
    EXPECT_EQ(titles.join(u','),
              QStringLiteral("Allgemein,Anzeige,Weltkarte,Design,Wecker,Countdown,Stoppuhr,Über"));
}
