// The palette, the dusk, the widget snapshot, dial images and the zone watch.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>

#include "LogCapture.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "platform/AtomicFile.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::test::LogCapture;

namespace {

AppSettings duskSettings() {
    AppSettings s = ModelHarness::quietSettings();
    s.theme = ThemeMode::dusk;
    s.dusk.source = DuskSource::schedule;
    s.dusk.dayStartHour = 7;
    s.dusk.dayStartMinute = 0;
    s.dusk.transitionMinutes = 60;
    return s;
}

}  // namespace

TEST(Theme, DuskDimsEverySecondButTheWidgetFollowsEveryFiveMinutesOrAtTheTurn) {
    ModelHarness h;
    h.writeSettings(duskSettings());
    AppModel& m = h.make();
    h.advance(10.01);  // 07:00:00.005, the ramp begins
    QSignalSpy themes(&m, &AppModel::themeChanged);
    const std::size_t reloadsBefore = h.reloader->kinds.size();
    int turns = 0;
    bool wasDark = m.theme().isDark;
    bool widgetCaughtUp = true;
    for (int s = 0; s < 3600; ++s) {
        h.advance(1.0);
        if (m.theme().isDark != wasDark) {
            ++turns;
            wasDark = m.theme().isDark;
            h.advance(1.6);
            s += 1;
            const auto snap = WidgetSnapshot::read(h.paths);
            widgetCaughtUp = widgetCaughtUp && snap && snap->theme.isDark == wasDark;
        }
    }
    EXPECT_GT(themes.count(), 100);  // whenever an 8-bit colour moves
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(widgetCaughtUp);
    const std::size_t reloads = h.reloader->kinds.size() - reloadsBefore;
    EXPECT_GE(reloads, 11u);
    EXPECT_LE(reloads, 14u);
    EXPECT_EQ(h.reloader->kinds.back(), QStringLiteral("TickoraWidget"));
}

TEST(Theme, AClockSetBackCountsAsTimeGoneBy) {
    ModelHarness h;
    h.writeSettings(duskSettings());
    AppModel& m = h.make();
    h.advance(10.01 + 50 * 60);  // 07:50, past the turn at half the ramp
    const bool dark = m.theme().isDark;
    const std::size_t before = h.reloader->kinds.size();
    h.clock.setWall(utcMs(2026, 3, 10, 6, 40, 0, 500));  // 07:40:00.500
    h.advance(3.0);
    EXPECT_EQ(m.theme().isDark, dark);
    EXPECT_EQ(h.reloader->kinds.size(), before + 1);
}

TEST(Theme, ModeChangeAndOwnBackgroundReachTheWindowAndTheWidget) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.theme = ThemeMode::light;
    h.writeSettings(s);
    AppModel& m = h.make();
    h.advance(2.0);
    QSignalSpy window(&m, &AppModel::windowOptionsChanged);
    const std::size_t reloads = h.reloader->kinds.size();
    m.editSettings([](AppSettings& s) { s.theme = ThemeMode::dark; });
    EXPECT_TRUE(m.theme().isDark);
    EXPECT_EQ(window.count(), 1);
    h.advance(1.49);
    EXPECT_EQ(h.reloader->kinds.size(), reloads);
    h.advance(0.02);
    EXPECT_EQ(h.reloader->kinds.size(), reloads + 1);

    m.editSettings([](AppSettings& s) {
        s.useCustomBackground = true;
        s.customBackgroundColor = QStringLiteral("#203040");
    });
    const int afterFirst = window.count();
    m.editSettings([](AppSettings& s) { s.customBackgroundColor = QStringLiteral("#203050"); });
    EXPECT_TRUE(m.theme().isDark);
    EXPECT_EQ(window.count(), afterFirst + 1);
}

TEST(Theme, TheSystemLookAppliesAtOnce) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.theme = ThemeMode::system;
    h.writeSettings(s);
    AppModel& m = h.make();
    EXPECT_FALSE(m.theme().isDark);
    h.appearance->setLight(false);
    ModelHarness::settle();
    EXPECT_TRUE(m.theme().isDark);
}

TEST(Widget, FiveChangesInASecondGiveOneWriteAfterTheFirst) {
    ModelHarness h;
    AppModel& m = h.make();
    h.advance(2.0);
    const std::size_t reloads = h.reloader->kinds.size();
    for (int i = 0; i < 5; ++i) {
        m.editSettings([i](AppSettings& s) { s.fontFamily = QStringLiteral("Schrift %1").arg(i); });
        h.advance(0.2);
    }
    h.advance(0.49);  // 1.49 s after the first
    EXPECT_EQ(h.reloader->kinds.size(), reloads);
    h.advance(0.02);
    EXPECT_EQ(h.reloader->kinds.size(), reloads + 1);
    h.advance(5.0);
    EXPECT_EQ(h.reloader->kinds.size(), reloads + 1);
    EXPECT_EQ(WidgetSnapshot::read(h.paths)->fontFamily, QStringLiteral("Schrift 4"));
}

TEST(Widget, AChangeTheWidgetDoesNotShowWritesNothing) {
    ModelHarness h;
    AppModel& m = h.make();
    h.advance(2.0);
    const ino_t file = ModelHarness::inodeOf(h.widgetFile());
    ASSERT_NE(file, 0u);
    const std::size_t reloads = h.reloader->kinds.size();
    m.editSettings([](AppSettings& s) { s.windowLeft = 40; });
    h.advance(2.0);
    EXPECT_EQ(h.reloader->kinds.size(), reloads);
    EXPECT_EQ(ModelHarness::inodeOf(h.widgetFile()), file);
}

// A snapshot that cannot be written is no "nothing changed": it is logged
// with its cause, once while the cause lasts, and asks for no reload.
TEST(Widget, AFailedWriteIsLoggedOnceWithItsCause) {
    LogCapture log;
    ModelHarness h;
    ASSERT_TRUE(QDir().mkpath(h.widgetFile()));  // a folder takes the file's place
    AppModel& m = h.make();
    h.advance(2.0);
    for (int i = 0; i < 2; ++i) {
        m.editSettings([i](AppSettings& s) { s.fontFamily = QStringLiteral("Schrift %1").arg(i); });
        h.advance(2.0);
    }
    EXPECT_TRUE(h.reloader->kinds.empty());
    const QStringList lines = log.lines.filter(QStringLiteral("Widget"));
    ASSERT_EQ(lines.size(), 1) << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(h.widgetFile())) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Ordner"))) << lines[0].toStdString();

    // Once the way is clear the next change is written and reloaded.
    ASSERT_TRUE(QDir(h.widgetFile()).removeRecursively());
    m.editSettings([](AppSettings& s) { s.fontFamily = QStringLiteral("Schrift 9"); });
    h.advance(2.0);
    EXPECT_EQ(h.reloader->kinds.size(), 1u);
    EXPECT_EQ(WidgetSnapshot::read(h.paths)->fontFamily, QStringLiteral("Schrift 9"));
}

TEST(Widget, SnapshotContentAndAPendingRefreshAtQuit) {
    ModelHarness h;
    AppSettings s = ModelHarness::quietSettings();
    s.clocks[0].timeZoneID = QStringLiteral("America/New_York");
    ClockEntry local = ClockEntry::makeNew();
    local.dialStyle = DialStyle::roman;
    local.faceColor = QStringLiteral("#abc");
    s.clocks.push_back(local);
    s.alarms[1].isEnabled = true;
    h.writeSettings(s);
    AppModel& m = h.make();
    m.editSettings([](AppSettings& s) {
        s.alarms[1].hour = 6;
        s.alarms[1].minute = 0;
    });
    h.advance(0.5);
    m.shutdown();  // the refresh was still waiting
    const auto snap = WidgetSnapshot::read(h.paths);
    ASSERT_TRUE(snap);
    ASSERT_EQ(snap->clocks.size(), 2u);
    EXPECT_EQ(snap->clocks[0].title, QStringLiteral("New York"));
    EXPECT_EQ(snap->clocks[0].dial, DialStyle::classic);
    EXPECT_EQ(snap->clocks[1].title, QStringLiteral("Ortszeit · Berlin"));
    EXPECT_EQ(snap->clocks[1].dial, DialStyle::roman);
    EXPECT_EQ(snap->clocks[1].face, QStringLiteral("#abc"));
    EXPECT_TRUE(snap->digital);
    EXPECT_EQ(snap->nextAlarm, QStringLiteral("Wecker: 06:00"));
    EXPECT_EQ(h.reloader->kinds.size(), 1u);
}

// On a slow or network home the clock never waits for the widget's file: it
// is written off this thread, and the widget hears of it only once it is
// there.
TEST(Widget, ASlowDiskNeverHoldsTheClock) {
    ModelHarness h;
    AppModel& m = h.make();
    h.advance(2.0);
    const std::size_t reloads = h.reloader->kinds.size();
    m.editSettings([](AppSettings& s) { s.fontFamily = QStringLiteral("Langsam"); });
    {
        ScopedWriteGate slowDisk(WriteStage::sync, std::chrono::milliseconds(400));
        QElapsedTimer took;
        took.start();
        h.timers->advance(1.6);  // the settings' save and the widget's refresh fall due
        EXPECT_LT(took.elapsed(), 200) << "the model waited for the disk";
        EXPECT_EQ(h.reloader->kinds.size(), reloads) << "a reload before the file is there";
        h.finishWrites();
    }
    EXPECT_EQ(WidgetSnapshot::read(h.paths)->fontFamily, QStringLiteral("Langsam"));
    EXPECT_EQ(h.reloader->kinds.size(), reloads + 1);
}

// Refreshes asked for while a write is still on its way end in one more
// write, of the latest snapshot.
TEST(Widget, RefreshesDuringASlowWriteEndInTheLatestSnapshot) {
    ModelHarness h;
    AppModel& m = h.make();
    h.advance(2.0);
    const std::size_t reloads = h.reloader->kinds.size();
    std::optional<ScopedWriteGate> held(std::in_place, WriteStage::rename);
    for (const char* font : {"Erste", "Zweite", "Dritte"}) {
        m.editSettings([font](AppSettings& s) { s.fontFamily = QString::fromLatin1(font); });
        m.writeWidgetSnapshot();
    }
    ASSERT_TRUE(corvane::test::waitUntil([] { return ScopedWriteGate::waiting() == 1; }, 10000));
    held.reset();
    h.finishWrites();  // the first, which queues the latest
    h.finishWrites();
    EXPECT_EQ(WidgetSnapshot::read(h.paths)->fontFamily, QStringLiteral("Dritte"));
    EXPECT_EQ(h.reloader->kinds.size(), reloads + 2);
    EXPECT_FALSE(m.widgetRefreshPending());
}

// --- Dial images -----------------------------------------------------------------

namespace {

QString writeImage(const QString& path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

}  // namespace

TEST(DialImages, SharedImageFollowsTheSwitchAndTheFile) {
    ModelHarness h;
    const QString png = writeImage(h.dir.filePath(QStringLiteral("dial.png")), 40, 40);
    const QString text = h.dir.filePath(QStringLiteral("kein-bild.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    AppModel& m = h.make();
    QSignalSpy changed(&m, &AppModel::dialImageChanged);
    m.editSettings([&](AppSettings& s) {
        s.dialImagePath = png;
        s.useCustomDial = true;
    });
    ModelHarness::settle();
    ASSERT_TRUE(m.dialImage().has_value());
    EXPECT_EQ(m.dialImage()->size(), QSize(40, 40));

    m.editSettings([](AppSettings& s) { s.useCustomDial = false; });
    EXPECT_FALSE(m.dialImage().has_value()) << "cleared at once, not after a decode";
    m.editSettings([](AppSettings& s) { s.useCustomDial = true; });
    ModelHarness::settle();
    EXPECT_TRUE(m.dialImage().has_value());
    EXPECT_EQ(changed.count(), 3);

    m.editSettings([&](AppSettings& s) { s.dialImagePath = text; });
    ModelHarness::settle();
    EXPECT_FALSE(m.dialImage().has_value());
}

TEST(DialImages, AStaleResultIsDropped) {
    ModelHarness h;
    const QString a = writeImage(h.dir.filePath(QStringLiteral("a.png")), 20, 20);
    const QString b = writeImage(h.dir.filePath(QStringLiteral("b.png")), 30, 30);
    AppModel& m = h.make();
    m.editSettings([&](AppSettings& s) {
        s.dialImagePath = a;
        s.useCustomDial = true;
    });
    m.editSettings([&](AppSettings& s) { s.dialImagePath = b; });
    ModelHarness::settle();
    ASSERT_TRUE(m.dialImage().has_value());
    EXPECT_EQ(m.dialImage()->size(), QSize(30, 30));
}

TEST(DialImages, PerClockImagesLoadOncePerPathAndAreScaled) {
    ModelHarness h;
    const QString png = writeImage(h.dir.filePath(QStringLiteral("uhr.png")), 64, 32);
    AppModel& m = h.make();
    QSignalSpy loaded(&m, &AppModel::clockImagesChanged);
    m.editSettings([&](AppSettings& s) {
        s.clocks[0].dialImagePath = png;
        ClockEntry second = ClockEntry::makeNew();
        second.dialImagePath = png;
        s.clocks.push_back(second);
    });
    ModelHarness::settle();
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_EQ(m.clockImages().count(png), 1u);
    // Replaced on disk: the loaded image stays for this run.
    writeImage(png, 10, 10);
    m.editSettings([](AppSettings& s) { s.clocks.pop_back(); });
    ModelHarness::settle();
    EXPECT_EQ(m.clockImages().at(png).size(), QSize(64, 32));

    EXPECT_EQ(MediaLibrary::decodeDialImage(png, 4).size(), QSize(4, 4));
    const QString wide = writeImage(h.dir.filePath(QStringLiteral("breit.png")), 1000, 500);
    EXPECT_EQ(MediaLibrary::decodeDialImage(wide, 256).size(), QSize(256, 128));
    EXPECT_TRUE(MediaLibrary::decodeDialImage(h.dir.filePath(QStringLiteral("fehlt.png")), 256).isNull());
}

// A clock's replaced photos do not stay decoded: only what a clock shows is
// kept, each a whole picture (some 18 MB at a 2160-pixel screen).
TEST(DialImages, OnlyTheImagesClocksShowStayDecoded) {
    ModelHarness h;
    AppModel& m = h.make();
    for (int i = 0; i < 10; ++i) {
        const QString photo = writeImage(h.dir.filePath(QStringLiteral("foto%1.png").arg(i)), 40 + i, 40);
        m.editSettings([&](AppSettings& s) { s.clocks[0].dialImagePath = photo; });
        ModelHarness::settle();
        ASSERT_EQ(m.clockImages().count(photo), 1u);
    }
    EXPECT_EQ(m.clockImages().size(), 1u);
    m.editSettings([](AppSettings& s) { s.clocks[0].dialImagePath.reset(); });
    ModelHarness::settle();
    EXPECT_TRUE(m.clockImages().empty());
}

// A file that gives no image is not read again at every edit of the clock
// list, only once it changed.
TEST(DialImages, ABrokenImageIsReadAgainOnlyOnceItsFileChanged) {
    ModelHarness h;
    const QString broken = h.dir.filePath(QStringLiteral("kaputt.png"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    AppModel& m = h.make();
    m.editSettings([&](AppSettings& s) { s.clocks[0].dialImagePath = broken; });
    ModelHarness::settle();
    ASSERT_TRUE(m.clockImages().empty());

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(broken).constData(), IN_OPEN), 0);
    for (int i = 0; i < 5; ++i) {
        m.editSettings([i](AppSettings& s) { s.clocks[0].name = QStringLiteral("Uhr %1").arg(i); });
        ModelHarness::settle();
    }
    char events[4096];
    const ssize_t opened = ::read(watch, events, sizeof events);
    ::close(watch);
    EXPECT_LE(opened, 0) << "the broken file was read again";

    writeImage(broken, 30, 30);
    m.editSettings([](AppSettings& s) { s.clocks[0].name = QStringLiteral("Repariert"); });
    ModelHarness::settle();
    ASSERT_EQ(m.clockImages().count(broken), 1u);
    EXPECT_EQ(m.clockImages().at(broken).size(), QSize(30, 30));
}

// --- Zone change ------------------------------------------------------------------------

namespace {

// Wednesday 13 January 2027, 19:50 UTC: 20:50 in Berlin, while Tokyo is
// already at 04:50 on Thursday.
constexpr int kTravelYear = 2027;

AppSettings travelSettings() {
    AppSettings s = ModelHarness::quietSettings();
    ClockEntry local = ClockEntry::makeNew();
    local.timeZoneID.clear();
    ClockEntry utc = ClockEntry::makeNew();
    utc.timeZoneID = QStringLiteral("UTC");
    s.clocks = {local, utc};
    // Once at 05:00, and every day at 05:30.
    s.alarms[0].isEnabled = true;
    s.alarms[0].hour = 5;
    s.alarms[0].minute = 0;
    s.alarms[0].weekdays.clear();
    s.alarms[1].isEnabled = true;
    s.alarms[1].hour = 5;
    s.alarms[1].minute = 30;
    s.alarms[1].weekdays = {1, 2, 3, 4, 5, 6, 7};
    s.countdowns[0].durationSeconds = 60;
    return s;
}

void startTravel(ModelHarness& h) {
    h.clock.setWall(utcMs(kTravelYear, 1, 13, 19, 50, 0));
    h.writeSettings(travelSettings());
}

QString localTitleInWidget(const ModelHarness& h) {
    const auto snapshot = WidgetSnapshot::read(h.paths);
    return snapshot && !snapshot->clocks.empty() ? snapshot->clocks.front().title : QString();
}

// The system zone has just turned from Berlin to Tokyo: what names or shows
// local time is in Tokyo's at once, before any tick, and so is every alert
// made from then on.
void expectEverythingInTokyo(ModelHarness& h) {
    AppModel& m = *h.model;
    const ClockEntry local = m.settings().clocks[0];
    EXPECT_EQ(m.greetingText(), QStringLiteral("Gute Nacht, Anna!"));
    EXPECT_EQ(m.clockTitle(local), QStringLiteral("Ortszeit · Tokyo"));
    EXPECT_EQ(m.clockZone(local).id(), QByteArray("Asia/Tokyo"));
    EXPECT_TRUE(m.clockTexts(local, true).endsWith(QStringLiteral(" · UTC+9 · Do., 14. Jan.")))
        << m.clockTexts(local, true).toStdString();
    EXPECT_EQ(m.longDateFormatter().format(m.now()), QStringLiteral("Donnerstag, 14. Januar 2027"));
    EXPECT_EQ(m.nextAlarmText(m.settings().alarms[0]),
              QStringLiteral("Nächster Alarm: heute, 05:00\u00A0Uhr"));
    EXPECT_EQ(localTitleInWidget(h), QStringLiteral("Ortszeit · Tokyo"))
        << "the widget's file was not written at once";
    EXPECT_FALSE(m.widgetRefreshPending());

    // A countdown of a minute ends at 04:51 in Tokyo.
    m.toggleCountdown(0);
    h.advance(60.5);
    ASSERT_EQ(m.alerts().size(), 1u);
    EXPECT_EQ(m.alerts()[0].subtitle, QStringLiteral("Dauer 00:01:00 – 04:51\u00A0Uhr"));
    // The one-time alarm rings at 05:00 Tokyo, on Thursday.
    h.advance(9 * 60.0);
    ASSERT_EQ(m.alerts().size(), 2u);
    EXPECT_EQ(m.alerts()[1].title, QStringLiteral("Wecker 1 – 05:00\u00A0Uhr"));
    EXPECT_EQ(m.alerts()[1].subtitle, QStringLiteral("Donnerstag, 14. Januar 2027"));
    // Asleep from just after 05:00 to 07:28: the daily 05:30 rings late.
    h.clock.sleep(148 * 60.0);
    m.tick();
    ASSERT_EQ(m.alerts().size(), 3u);
    EXPECT_EQ(m.alerts()[2].subtitle,
              QStringLiteral("Verspätet um 118\u00A0Min. – der Computer war im Ruhezustand oder "
                             "ausgelastet (07:28\u00A0Uhr)"));
}

}  // namespace

TEST(ZoneChange, EverythingInLocalTimeFollowsAtOnce) {
    ModelHarness h;
    startTravel(h);
    AppModel& m = h.make();
    h.advance(2.0);  // the widget's first refresh
    ASSERT_EQ(localTitleInWidget(h), QStringLiteral("Ortszeit · Berlin"));
    EXPECT_EQ(m.greetingText(), QStringLiteral("Guten Abend, Anna!"));
    const std::size_t reloads = h.reloader->kinds.size();
    QSignalSpy followed(&m, &AppModel::localZoneChanged);

    h.zones.setZone(QTimeZone("Asia/Tokyo"));
    h.zoneWatcher->announce();
    h.finishWrites();  // no timer: the write was queued at once
    EXPECT_EQ(followed.count(), 1);
    EXPECT_EQ(h.reloader->kinds.size(), reloads + 1) << "the widget was not asked to reload";
    expectEverythingInTokyo(h);
}

// The computer on a zone that no name of the zone database stands for (a
// rule in TZ, a zone file of another release): its local clock is titled by
// its offset, as the zone buttons write it, in the program and in the
// widget's file, and the title follows the offset into summer time (the
// system provider reports that change like any other).
TEST(ZoneChange, AZoneKnownByItsOffsetsIsTitledByItsOffset) {
    const struct Case {
        const char* tz;
        const char* winter;
        const char* summer;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", "Ortszeit · UTC+1", "Ortszeit · UTC+2"},
        {"<+0415>-4:15", "Ortszeit · UTC+4:15", "Ortszeit · UTC+4:15"},
        {"ODT3:17", "Ortszeit · UTC\u22123:17", "Ortszeit · UTC\u22123:17"},
        {"XT-4:15XST,M3.5.0,M10.5.0/3", "Ortszeit · UTC", "Ortszeit · UTC"},  // what the C library makes of it
        {"Asia/Tokyo", "Ortszeit · Tokyo", "Ortszeit · Tokyo"},
    };
    const qint64 winter = utcMs(2026, 1, 13, 12, 0, 0);
    const qint64 summer = utcMs(2026, 7, 13, 12, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ZoneEnvironment environment;
        environment.tz = QByteArray(c.tz);
        ModelHarness h;
        h.clock.setWall(winter);
        h.zones.setZone(readLocalZone({}, environment, {}, winter / 1000).zone);
        AppModel& m = h.make();
        h.advance(2.0);
        const ClockEntry local = m.settings().clocks[0];
        ASSERT_TRUE(local.timeZoneID.isEmpty());
        EXPECT_EQ(m.clockTitle(local), QString::fromUtf8(c.winter));
        EXPECT_EQ(localTitleInWidget(h), QString::fromUtf8(c.winter));

        h.clock.setWall(summer);
        h.zones.setZone(readLocalZone({}, environment, {}, summer / 1000).zone);
        h.zoneWatcher->announce();
        h.finishWrites();
        EXPECT_EQ(m.clockTitle(local), QString::fromUtf8(c.summer));
        EXPECT_EQ(localTitleInWidget(h), QString::fromUtf8(c.summer));
    }
}

// The same with the system's own zone and watcher, in a private mount
// namespace whose /etc the script swaps from outside
// (tests/appmodel/zone_end_to_end.sh), by a new /etc/localtime or by a link
// outside /etc on its way led elsewhere: nothing the model asks may answer
// with the zone from before the watcher's report.
TEST(ZoneEndToEnd, SystemZoneSwappedFromOutside) {
    const QByteArray ready = qgetenv("CORVANE_E2E_ZONE_READY");
    if (ready.isEmpty()) GTEST_SKIP() << "run by tests/appmodel/zone_end_to_end.sh";
    ASSERT_EQ(SystemTimeZoneProvider::instance().current().id(), QByteArray("Europe/Berlin"));
    ModelHarness h;
    h.followSystemZone = true;
    startTravel(h);
    AppModel& m = h.make();
    h.advance(2.0);
    // Asked often, so the system provider holds a fresh answer when the
    // zone changes.
    ASSERT_EQ(m.clockTitle(m.settings().clocks[0]), QStringLiteral("Ortszeit · Berlin"));
    QSignalSpy followed(&m, &AppModel::localZoneChanged);
    // As the running program does, many times a second: the provider keeps
    // an answer from just before the swap.
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, &m, [&m] { (void)m.zones().current(); });
    asking.start(20);
    QFile flag(QString::fromLocal8Bit(ready));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    ASSERT_TRUE(followed.wait(60'000)) << "the zone watcher did not report the swap";
    asking.stop();
    h.finishWrites();
    EXPECT_EQ(SystemTimeZoneProvider::instance().current().id(), QByteArray("Asia/Tokyo"));
    expectEverythingInTokyo(h);
}
