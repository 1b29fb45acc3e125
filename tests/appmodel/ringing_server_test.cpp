// Alarms ringing on a real sound server of the test's own, heard at its null
// sink's monitor, while the server comes late, goes, comes back, freezes, or
// the sound's file turns slow or is cut. Each test skips when no server can
// run here.

#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

#include "GeneratedSound.h"
#include "PulseServer.h"
#include "SinkMonitor.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "platform/system/AudioStream.h"
#include "platform/system/PulseAudio.h"
#include "platform/system/StreamingSoundPlayer.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::test::PulseServer;
using corvane::test::SinkMonitor;
using corvane::test::waitUntil;
using SteadyClock = std::chrono::steady_clock;

namespace {

const QString kNoServerLine = QStringLiteral("Ton kann nicht abgespielt werden: kein Soundserver erreichbar.");

// Held before each read of a sound file while set: a spun-down disk, a
// network home, a busy machine.
std::atomic<int> g_readDelayMs{0};
void slowRead() {
    if (const int ms = g_readDelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

qint64 msSince(SteadyClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count();
}

// A model that rings alarm 1 on the real player, through the program's own
// connection to the test's server.
struct RingingHarness : ModelHarness {
    PulseServer server;
    std::unique_ptr<PulseAudio> pulse = std::make_unique<PulseAudio>(server.address());
    SinkMonitor monitor;

    RingingHarness() {
        realOutput = pulse.get();
        realSounds = std::make_unique<StreamingSoundPlayerFactory>(
            [p = pulse.get()] { return std::make_unique<PulseSoundOutput>(*p); });
    }
    ~RingingHarness() {
        model.reset();  // it plays through the connection below
        g_readDelayMs = 0;
        AudioStream::setFileReadHook(nullptr);
        if (server.pid() > 0) ::kill(pid_t(server.pid()), SIGCONT);
    }

    bool startServer() {
        if (!server.start(true)) return false;
        monitor.attach(server.address());
        return waitUntil([&] { return monitor.recording(); }, 10000);
    }

    AppModel& makeWith(const SoundSettings& sound, bool secondAlarm = false) {
        AppSettings s = quietSettings();
        s.alarms[0].isEnabled = true;
        s.alarms[0].hour = 7;
        s.alarms[0].minute = 0;
        s.alarms[0].sound = sound;
        if (secondAlarm) s.alarms[1] = s.alarms[0];
        writeSettings(s);
        return make();
    }
    void ringNow() { advance(10.01); }

    // Waits in real time while the model's clock keeps pace, as it does in
    // the program.
    bool waitFor(const std::function<bool()>& condition, int ms) {
        return waitUntil(
            [&] {
                advance(0.02);
                return condition();
            },
            ms);
    }
    bool heardWithin(int ms) {
        const SteadyClock::time_point since = SteadyClock::now();
        return waitFor([&] { return monitor.loudSince(since); }, ms);
    }
    // Nothing heard for a while: the server has played out what it held.
    bool silentFor(int ms, int within) {
        return waitFor([&] { return msSince(monitor.lastLoud()) >= ms; }, within);
    }
    const AlertItem& alert(int i) const { return model->alerts().at(std::size_t(i)); }
};

SoundSettings loopingTone() {
    SoundSettings s;
    s.source = SoundSource::builtIn;
    s.loop = true;
    return s;
}

SoundSettings ownFile(const QString& path) {
    SoundSettings s;
    s.source = SoundSource::customFile;
    s.customFilePath = path;
    s.loop = true;
    s.volume = 100;
    return s;
}

// A loud hum of `seconds`, at the rate sound servers use.
bool writeHum(const QString& path, double seconds) {
    test::SoundRecipe recipe;
    recipe.sampleRate = 48000;
    recipe.channels = 2;
    recipe.seconds = seconds;
    recipe.sample = [](int64_t frame, int) { return int16_t(std::lround(12000.0 * std::sin(double(frame) * 0.05))); };
    return test::writeSound(path, recipe);
}

}  // namespace

// The output fails under a ringing alarm, or was never there: the alert says
// why and no other alert takes the ring; the server comes (back), and the
// same alert rings again within three seconds, its line and the alarms
// page's warning gone. Later alarms sound too.
TEST(RingingServer, AnAlarmSilencedByItsServerRingsAgainWhenTheServerComes) {
    const struct {
        const char* what;
        bool serverAtFirst;  // else it starts only after the alarm tried
        bool ownFile;
    } cases[] = {
        {"server starts after the alarm's failed attempt", false, false},
        {"server killed while an own file rings, back 4 s later", true, true},
        {"server killed while the tone rings, back 4 s later", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RingingHarness h;
        const QString file = h.dir.filePath(QStringLiteral("wecker.wav"));
        ASSERT_TRUE(writeHum(file, 20));
        if (c.serverAtFirst && !h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
        if (!c.serverAtFirst) {
            ASSERT_TRUE(waitUntil([&] { return h.pulse->outputState() == OutputState::noServer; }, 10000));
        }
        // Alarms 1 and 2 ring at the same time: the second rings, the first waits.
        AppModel& m = h.makeWith(c.ownFile ? ownFile(file) : loopingTone(), /*secondAlarm=*/true);
        QSignalSpy owners(&m.audio(), &AudioService::alarmOwnerChanged);
        h.ringNow();
        ASSERT_EQ(m.alerts().size(), 2u);
        const QString ringing = h.alert(1).id;

        if (c.serverAtFirst) {
            ASSERT_TRUE(h.heardWithin(3000)) << "the alarm sounds";
            EXPECT_EQ(m.audio().alarmOwner(), ringing);
            h.server.stop();
            owners.clear();
        }
        ASSERT_TRUE(h.waitFor([&] { return h.alert(1).subtitle.contains(kNoServerLine); }, 5000))
            << h.alert(1).subtitle.toStdString();
        EXPECT_TRUE(h.waitFor([&] { return m.systemAudioMissing(); }, 6000)) << "the alarms page warns";
        // A refusal, not a broken file: the own file gets no fault of its own,
        // and the ring is not handed to the other alarm and back.
        h.waitFor([] { return false; }, 300);
        const int ownerChanges = int(owners.count());
        h.waitFor([] { return false; }, 1500);
        EXPECT_FALSE(m.audio().alarmOwner().has_value());
        EXPECT_EQ(owners.count(), ownerChanges) << "the ring goes nowhere";
        // Each alarm tried once when it came, and none since.
        EXPECT_EQ(h.alert(0).subtitle.count(kNoServerLine), c.serverAtFirst ? 0 : 1);
        EXPECT_FALSE(m.audio().lastWarning().value_or(QString()).contains(QStringLiteral("Audiodatei fehlerhaft")))
            << m.audio().lastWarning()->toStdString();
        EXPECT_EQ(h.alert(1).subtitle.count(kNoServerLine), 1);

        if (c.serverAtFirst) h.waitFor([] { return false; }, 3000);
        const SteadyClock::time_point back = SteadyClock::now();
        ASSERT_TRUE(h.startServer());
        EXPECT_TRUE(h.waitFor([&] { return h.monitor.loudSince(back); }, 3000))
            << "no sound " << msSince(back) << " ms after the server came";
        EXPECT_EQ(m.audio().alarmOwner(), ringing);
        EXPECT_TRUE(h.waitFor([&] { return !h.alert(1).subtitle.contains(kNoServerLine); }, 1000))
            << h.alert(1).subtitle.toStdString();
        EXPECT_TRUE(h.waitFor([&] { return !m.systemAudioSilent(); }, 3000)) << "the alarms page is all fine again";

        // The next alarm after a failed one simply sounds.
        m.dismissAlert(h.alert(1).id);
        m.dismissAlert(h.alert(0).id);
        ASSERT_TRUE(h.silentFor(300, 3000));
        m.fireAlarm(3, m.settings().alarms[0], m.now(), m.now());
        EXPECT_TRUE(h.heardWithin(3000)) << "a later alarm is heard";
        EXPECT_FALSE(h.alert(0).subtitle.contains(kNoServerLine));
    }
}

// A stop during a hanging read of the file returns at once. The decoder
// falls behind for a while (each read held 1.5 s): the output pads with
// silence and never gives up, so the alarm is heard again as soon as the
// reads are quick.
TEST(RingingServer, ADecoderHeldBehindSoundsAgainOnceItCatchesUp) {
    RingingHarness h;
    const QString file = h.dir.filePath(QStringLiteral("lang.wav"));
    ASSERT_TRUE(writeHum(file, 180));
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    AudioStream::setFileReadHook(&slowRead);
    AppModel& m = h.makeWith(ownFile(file));
    h.ringNow();
    ASSERT_TRUE(h.heardWithin(3000));

    // A read that hangs does not hold the window that stops the sound.
    g_readDelayMs = 1100;
    h.waitFor([] { return false; }, 400);  // the decoder is inside one now
    QElapsedTimer timer;
    timer.start();
    m.dismissAlert(h.alert(0).id);
    EXPECT_LT(timer.elapsed(), 100) << "ms to stop during a hanging read";
    g_readDelayMs = 0;
    m.fireAlarm(1, m.settings().alarms[0], m.now(), m.now());
    ASSERT_TRUE(h.heardWithin(3000));

    g_readDelayMs = 1500;
    // What was decoded ahead carries the sound some seconds before it runs out.
    ASSERT_TRUE(h.silentFor(500, 15000)) << "the decoder did fall behind";
    h.waitFor([] { return false; }, 4000);
    g_readDelayMs = 0;
    const SteadyClock::time_point quick = SteadyClock::now();
    // The read under way still takes its 1.5 s; then the buffer refills.
    EXPECT_TRUE(h.waitFor([&] { return h.monitor.loudSince(quick); }, 3000))
        << "still silent " << msSince(quick) << " ms after the reads were quick again";
    h.waitFor([] { return false; }, 3000);
    EXPECT_LT(msSince(h.monitor.lastLoud()), 300) << "and it goes on sounding";
    EXPECT_TRUE(m.audio().isOwner(AudioChannel::alarm, h.alert(0).id));
}

// A ringing file is cut short on disk: the tone takes over when its sound
// runs out, and the alert says why then.
TEST(RingingServer, AFileCutWhileItRingsGivesWayToTheToneWithItsWarning) {
    RingingHarness h;
    const QString file = h.dir.filePath(QStringLiteral("wecker.wav"));
    ASSERT_TRUE(writeHum(file, 60));
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    AppModel& m = h.makeWith(ownFile(file));
    h.ringNow();
    ASSERT_TRUE(h.heardWithin(3000));
    {
        QFile f(file);
        ASSERT_TRUE(f.resize(44 + 48000 * 4 * 3));  // its first three seconds
    }
    const QString warning = QStringLiteral("Audiodatei fehlerhaft (Die Datei ist unvollständig) – "
                                           "Standardalarm wird verwendet.");
    EXPECT_TRUE(h.waitFor([&] { return h.alert(0).subtitle.contains(warning); }, 8000))
        << h.alert(0).subtitle.toStdString();
    EXPECT_TRUE(m.audio().isPlayingFallback(AudioChannel::alarm));
    EXPECT_TRUE(h.heardWithin(2000)) << "the tone rings";
}

// The server freezes (SIGSTOP) while a sound plays: playing, stopping and
// starting another return at once, and the program quits within two
// seconds, not when the server goes on.
TEST(RingingServer, AFrozenServerHoldsNeitherTheWindowsNorTheQuit) {
    PulseServer server;
    if (!server.start(true)) GTEST_SKIP() << "no PulseAudio server can run here";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_FROZEN_SERVER"), QString::fromStdString(server.address()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=RingingServer.QuitsWhileTheServerIsFrozen")});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The child's own lines, past GoogleTest's.
    const auto nextLine = [&](const QByteArray& start, int ms) {
        QByteArray line;
        waitUntil(
            [&] {
                while (program.canReadLine()) {
                    line = program.readLine().trimmed();
                    if (line.startsWith(start)) return true;
                }
                line.clear();
                return program.state() != QProcess::Running;
            },
            ms);
        return line;
    };
    ASSERT_EQ(nextLine("playing", 20000), QByteArray("playing"));
    ::kill(pid_t(server.pid()), SIGSTOP);
    program.write("go\n");
    const QByteArray report = nextLine("stopped", 10000);
    QElapsedTimer quitting;
    quitting.start();
    const bool ended = program.waitForFinished(5000);
    const qint64 quitMs = quitting.elapsed();
    ::kill(pid_t(server.pid()), SIGCONT);
    if (!ended) program.waitForFinished(10000);
    EXPECT_TRUE(report.startsWith("stopped")) << report.toStdString();
    const QList<QByteArray> parts = report.split(' ');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_LT(parts[1].toInt(), 50) << "ms for the longest play or stop on a frozen server";
    EXPECT_LT(parts[2].toInt(), 50) << "ms to shut the model down";
    EXPECT_TRUE(ended);
    EXPECT_LT(quitMs, 2000) << "ms from the end of the event loop to the end of the process";
    EXPECT_EQ(program.exitCode(), 0);
}

// The program side of the test above: plays, tells, waits for the freeze,
// stops and plays again, shuts down and ends.
TEST(RingingServer, QuitsWhileTheServerIsFrozen) {
    const QByteArray address = qgetenv("CORVANE_FROZEN_SERVER");
    if (address.isEmpty()) GTEST_SKIP() << "run by AFrozenServerHoldsNeitherTheWindowsNorTheQuit";
    // The program's own connection, as at every start; it ends with the process.
    qputenv("PULSE_SERVER", address);
    ModelHarness h;
    h.realOutput = &PulseAudio::shared();
    h.realSounds = std::make_unique<StreamingSoundPlayerFactory>();
    AppSettings s = ModelHarness::quietSettings();
    s.alarms[0].isEnabled = true;
    s.alarms[0].hour = 7;
    s.alarms[0].sound = loopingTone();
    h.writeSettings(s);
    AppModel& m = h.make();
    ASSERT_TRUE(waitUntil([] { return PulseAudio::shared().isConnected(); }, 10000));
    h.advance(10.01);
    ASSERT_TRUE(m.audio().alarmOwner().has_value());
    waitUntil([] { return false; }, 500);
    std::printf("playing\n");
    std::fflush(stdout);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
    waitUntil([] { return false; }, 300);  // the freeze has set in

    qint64 longest = 0;
    QElapsedTimer timer;
    const auto timed = [&](auto&& step) {
        timer.start();
        step();
        longest = std::max(longest, timer.elapsed());
    };
    timed([&] { m.dismissAlert(m.alerts().at(0).id); });
    timed([&] { m.fireAlarm(2, s.alarms[0], m.now(), m.now()); });
    timed([&] { m.audio().currentPlayer(AudioChannel::alarm)->setVolume(0.5f); });
    // The new sound waits on the server for a while before it goes.
    waitUntil([] { return false; }, 700);
    timed([&] { m.previewSound(SoundSlot{SoundSlot::Kind::alarm, 0}); });
    timed([&] { m.dismissAlert(m.alerts().at(0).id); });
    QElapsedTimer shutdown;
    shutdown.start();
    m.shutdown();
    h.model.reset();
    std::printf("stopped %lld %lld\n", static_cast<long long>(longest), static_cast<long long>(shutdown.elapsed()));
    std::fflush(stdout);
}
