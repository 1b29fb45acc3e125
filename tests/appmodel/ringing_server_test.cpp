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
#include <map>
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
const QString kNoDeviceLine = QStringLiteral("Ton kann nicht abgespielt werden: kein Ausgabegerät vorhanden.");
const QString kUnansweredLine = QStringLiteral("Ton kann nicht abgespielt werden: der Soundserver antwortet nicht.");

// Held before each read of a sound file while set: a spun-down disk, a
// network home, a busy machine.
std::atomic<int> g_readDelayMs{0};
void slowRead() {
    if (const int ms = g_readDelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

qint64 msSince(SteadyClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count();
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

// A model that rings alarm 1 on the real player, through the program's own
// connection to the test's server.
struct RingingHarness : ModelHarness {
    PulseServer server;
    std::unique_ptr<PulseAudio> pulse;
    SinkMonitor monitor;

    // Connects at once unless told to wait for connect().
    explicit RingingHarness(bool connectNow = true) {
        if (connectNow) connect(server.address());
    }
    // The program's connection, to the server at `address`; before make().
    void connect(const std::string& address) {
        pulse = std::make_unique<PulseAudio>(address);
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

    bool startServer(const QString& sinkName = QStringLiteral("corvane_test")) {
        if (!server.start(true, sinkName)) return false;
        return listen();
    }
    // The ear at the test's device, after it came (back).
    bool listen() {
        monitor.attach(server.address());
        return waitUntil([&] { return monitor.recording(); }, 10000);
    }
    void freeze(bool frozen) { ::kill(pid_t(server.pid()), frozen ? SIGSTOP : SIGCONT); }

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
    // Alarm 1 rings `sound` and the monitor hears it.
    bool ringsAndIsHeard(const SoundSettings& sound) {
        makeWith(sound);
        ringNow();
        return heardWithin(3000);
    }
    // A minute of loud hum in the test's folder: a sound without pauses.
    QString humFile() {
        const QString file = dir.filePath(QStringLiteral("wecker.wav"));
        EXPECT_TRUE(writeHum(file, 60));
        return file;
    }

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

// The server freezes (SIGSTOP) while an alarm rings: within three seconds
// the alert and the alarms page say it does not answer; it thaws, and the
// same sound goes on, the line and the warning gone.
TEST(RingingServer, AServerThatStopsAnsweringIsNamedAndTheSoundGoesOnWhenItAnswers) {
    RingingHarness h;
    const QString file = h.humFile();
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    ASSERT_TRUE(h.ringsAndIsHeard(ownFile(file)));
    AppModel& m = *h.model;
    const QString id = h.alert(0).id;

    h.freeze(true);
    const SteadyClock::time_point frozen = SteadyClock::now();
    EXPECT_TRUE(h.waitFor([&] { return h.alert(0).subtitle.contains(kUnansweredLine); }, 3000))
        << "no line " << msSince(frozen) << " ms after the freeze: " << h.alert(0).subtitle.toStdString();
    EXPECT_TRUE(h.waitFor([&] { return m.systemAudioUnanswered(); }, 3000 - int(msSince(frozen))))
        << "the alarms page still gives the all-clear";
    h.waitFor([] { return false; }, 3000);
    EXPECT_EQ(h.alert(0).subtitle.count(kUnansweredLine), 1);
    EXPECT_EQ(m.audio().alarmOwner(), id) << "still its sound, waiting";

    h.freeze(false);
    const SteadyClock::time_point thawed = SteadyClock::now();
    EXPECT_TRUE(h.waitFor([&] { return h.monitor.loudSince(thawed); }, 3000)) << "no sound after the thaw";
    EXPECT_TRUE(h.waitFor([&] { return !h.alert(0).subtitle.contains(kUnansweredLine); }, 1000))
        << h.alert(0).subtitle.toStdString();
    EXPECT_TRUE(h.waitFor([&] { return !m.systemAudioSilent(); }, 1000));
    EXPECT_EQ(m.audio().alarmOwner(), id);
    h.waitFor([] { return false; }, 1000);
    EXPECT_LT(msSince(h.monitor.lastLoud()), 300) << "and it goes on sounding";
}

// Two alarms ring while there is no server: each says so. The server comes:
// the newer one rings and loses its line once heard, the older keeps its
// own; the newer is ended, the older rings, and its line goes once heard.
TEST(RingingServer, TwoSilencedAlertsLoseTheirLinesEachAsItsOwnSoundIsHeard) {
    RingingHarness h;
    ASSERT_TRUE(waitUntil([&] { return h.pulse->outputState() == OutputState::noServer; }, 10000));
    AppModel& m = h.makeWith(loopingTone(), /*secondAlarm=*/true);
    h.ringNow();
    ASSERT_EQ(m.alerts().size(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(h.alert(i).subtitle.count(kNoServerLine), 1) << i;

    const SteadyClock::time_point back = SteadyClock::now();
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    ASSERT_TRUE(h.waitFor([&] { return h.monitor.loudSince(back); }, 3000));
    EXPECT_EQ(m.audio().alarmOwner(), h.alert(1).id);
    EXPECT_TRUE(h.waitFor([&] { return !h.alert(1).subtitle.contains(kNoServerLine); }, 1000));
    EXPECT_EQ(h.alert(0).subtitle.count(kNoServerLine), 1) << "the older alert has not sounded";

    m.dismissAlert(h.alert(1).id);
    ASSERT_EQ(m.alerts().size(), 1u);
    EXPECT_EQ(m.audio().alarmOwner(), h.alert(0).id);
    const SteadyClock::time_point rings = SteadyClock::now();
    ASSERT_TRUE(h.waitFor([&] { return h.monitor.loudSince(rings); }, 3000));
    EXPECT_TRUE(h.waitFor([&] { return !h.alert(0).subtitle.contains(kNoServerLine); }, 1000))
        << h.alert(0).subtitle.toStdString();
}

// PipeWire's order: a sink that is no device ("auto_null") stands in while
// the device is gone, and its pulse server first comes back with only that
// stand-in. At each step the alert's line says what is heard: a reason while
// the stream plays into the stand-in or no server answers, none once the
// device plays it, and never two reasons at once.
TEST(RingingServer, TheAlertsLineFollowsWhatIsHeardThroughAStandInSink) {
    RingingHarness h;
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    ASSERT_TRUE(h.server.pactl({"load-module", "module-null-sink", "sink_name=auto_null"}));
    ASSERT_TRUE(h.ringsAndIsHeard(loopingTone()));
    AppModel& m = *h.model;
    const QString id = h.alert(0).id;
    // The alert's lines after its first, the date.
    const auto reasons = [&] { return h.alert(0).subtitle.section(QLatin1Char('\n'), 1).toStdString(); };
    const auto deviceComes = [&] {
        EXPECT_TRUE(h.server.pactl({"load-module", "module-null-sink", "sink_name=corvane_test"}));
        EXPECT_TRUE(h.server.pactl({"set-default-sink", "corvane_test"}));
        return h.listen();
    };

    // The device goes; the server moves the stream to its stand-in.
    const std::optional<QString> modules = h.server.pactlOutput({"list", "short", "modules"});
    ASSERT_TRUE(modules.has_value());
    QString device;
    for (const QString& line : modules->split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("sink_name=corvane_test"))) device = line.section(QLatin1Char('\t'), 0, 0);
    ASSERT_TRUE(h.server.pactl({"unload-module", device}));
    EXPECT_TRUE(h.waitFor([&] { return reasons() == kNoDeviceLine.toStdString(); }, 3000))
        << reasons();
    EXPECT_EQ(m.audio().alarmOwner(), id);
    EXPECT_TRUE(m.systemAudioMissing()) << "the alarms page";
    // It comes back: the stream follows it, and the line goes once heard.
    const SteadyClock::time_point back = SteadyClock::now();
    ASSERT_TRUE(deviceComes());
    EXPECT_TRUE(h.waitFor([&] { return h.monitor.loudSince(back); }, 3000)) << "not heard on the device";
    EXPECT_TRUE(h.waitFor([&] { return reasons().empty(); }, 1000)) << reasons();

    // The server restarts as PipeWire's does: first with only the stand-in.
    h.server.stop();
    EXPECT_TRUE(h.waitFor([&] { return reasons() == kNoServerLine.toStdString(); }, 3000))
        << reasons();
    ASSERT_TRUE(h.server.start(true, QStringLiteral("auto_null")));
    EXPECT_TRUE(h.waitFor([&] { return reasons() == kNoDeviceLine.toStdString(); }, 3000))
        << reasons();
    h.waitFor([] { return false; }, 1000);
    EXPECT_EQ(reasons(), kNoDeviceLine.toStdString()) << "nothing is heard yet";
    const SteadyClock::time_point device2 = SteadyClock::now();
    ASSERT_TRUE(deviceComes());
    EXPECT_TRUE(h.waitFor([&] { return h.monitor.loudSince(device2); }, 3000)) << "not heard on the device";
    EXPECT_TRUE(h.waitFor([&] { return reasons().empty(); }, 1000)) << reasons();
    EXPECT_EQ(m.audio().alarmOwner(), id);
    EXPECT_FALSE(m.systemAudioSilent());
}

// While an alert waits for its server, the server is looked for every
// second, however long it has been missing, even where its socket cannot be
// watched (a list of servers): the alarm sounds within three seconds of its
// return.
TEST(RingingServer, AnAlertWaitingForItsServerHearsItWithinThreeSecondsOfItsReturn) {
    RingingHarness h(false);
    const QString nobody = h.dir.filePath(QStringLiteral("niemand"));
    h.connect("unix:" + QFile::encodeName(nobody).toStdString() + " " + h.server.address());
    ASSERT_TRUE(waitUntil([&] { return h.pulse->outputState() == OutputState::noServer; }, 10000));
    AppModel& m = h.makeWith(loopingTone());
    h.ringNow();
    ASSERT_TRUE(h.alert(0).subtitle.contains(kNoServerLine));
    // Long enough for pauses that double to grow past three seconds.
    h.waitFor([] { return false; }, 9000);
    const SteadyClock::time_point back = SteadyClock::now();
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    EXPECT_TRUE(h.waitFor([&] { return h.monitor.loudSince(back); }, 3000))
        << "no sound " << msSince(back) << " ms after the server came";
    EXPECT_TRUE(h.waitFor([&] { return !h.alert(0).subtitle.contains(kNoServerLine); }, 1000));
    EXPECT_EQ(m.audio().alarmOwner(), h.alert(0).id);
}

// The desktop sees each stream as an alarm of ours, named after what rings.
TEST(RingingServer, StreamsTellTheDesktopWhatRings) {
    RingingHarness h;
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    AppModel& m = h.makeWith(loopingTone());
    h.ringNow();  // "Wecker 1"
    m.previewSound(SoundSlot{SoundSlot::Kind::countdown, 1});
    ASSERT_TRUE(h.waitFor([&] { return h.pulse->openPlaybacks() == 2; }, 3000));
    // Each stream's block of the listing, by its name.
    std::map<QString, QString> streams;
    ASSERT_TRUE(h.waitFor(
        [&] {
            streams.clear();
            const std::optional<QString> listing = h.server.pactlOutput({"list", "sink-inputs"});
            if (!listing) return false;
            for (const QString& block : listing->split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts)) {
                const int at = block.indexOf(QStringLiteral("media.name = \""));
                if (at >= 0) streams[block.mid(at + 14).section(QLatin1Char('"'), 0, 0)] = block;
            }
            return streams.size() == 2;
        },
        5000));
    for (const QString& name : {QStringLiteral("Wecker 1"), QStringLiteral("Tontest Countdown 2")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(streams.count(name));
        const QString& block = streams[name];
        for (const char* property :
             {"media.role = \"alarm\"", "application.name = \"Corvane\"", "application.id = \"de.velmor.corvane\"",
              "application.icon_name = \"de.velmor.corvane\""})
            EXPECT_TRUE(block.contains(QString::fromLatin1(property))) << property << "\n" << block.toStdString();
    }
    m.previewSound(SoundSlot{SoundSlot::Kind::countdown, 1});  // stops the test
    ASSERT_TRUE(m.countdownServices()[1].start(1));
    h.advance(1.2);
    ASSERT_EQ(m.alerts().size(), 2u);
    EXPECT_TRUE(h.waitFor(
        [&] {
            const std::optional<QString> listing = h.server.pactlOutput({"list", "sink-inputs"});
            return listing && listing->contains(QStringLiteral("media.name = \"Countdown 2\""));
        },
        5000));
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
    const QString file = h.humFile();
    if (!h.startServer()) GTEST_SKIP() << "no PulseAudio server can run here";
    ASSERT_TRUE(h.ringsAndIsHeard(ownFile(file)));
    AppModel& m = *h.model;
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
