// A sound's file read on a slow disk or a hanging network home: ringing an
// alarm or a "Testen" never waits for it, a file that turns out unreadable
// gives way to the tone with its warning on the alert and under the editor,
// and a sound stopped while its file still opens never sounds. The real
// player and decoder run under an output the test pulls from.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "FakeSoundOutput.h"
#include "GeneratedSound.h"
#include "TestWait.h"
#include "appmodel/ModelHarness.h"
#include "platform/system/AudioStream.h"
#include "platform/system/StreamingSoundPlayer.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::test::waitUntil;

namespace {

// The next read of a sound file is held this long, once: the open of a file
// on a disk that spins up or a network home that does not answer.
std::atomic<int> g_holdNextReadMs{0};
void holdOnce() {
    if (const int ms = g_holdNextReadMs.exchange(0)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr int kRate = 8000;
constexpr int kHoldMs = 2000;
// Far below the held read, far above what a ring costs on a busy machine.
constexpr qint64 kQuickMs = 100;
constexpr qint16 kFileLevel = 5000;

const SoundSlot kSlot{SoundSlot::Kind::alarm, 0};

QString unreadable(const char* why) {
    return QStringLiteral("Audiodatei konnte nicht gelesen werden (") + QString::fromUtf8(why) +
           QStringLiteral(") – Standardalarm wird verwendet.");
}

struct SlowFileHarness : ModelHarness {
    std::shared_ptr<FakeSoundOutput::Hub> hub = std::make_shared<FakeSoundOutput::Hub>();

    SlowFileHarness() {
        hub->format = AudioStream::Format{kRate, 1};
        realSounds = std::make_unique<StreamingSoundPlayerFactory>(FakeSoundOutput::maker(hub));
        AudioStream::setFileReadHook(&holdOnce);
    }
    ~SlowFileHarness() {
        model.reset();
        AudioStream::setFileReadHook(nullptr);
        g_holdNextReadMs = 0;
    }

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A model whose first alarm (off, so only the test rings it) and its
    // "Testen" play `path`, at full volume without a fade.
    AppModel& makeWith(const QString& path) {
        AppSettings s = quietSettings();
        s.alarms[0].sound = SoundSettings{SoundSource::customFile, QString(), path, 100, true};
        s.alarms[0].fadeSeconds = 0;
        s.alarms[1].sound = SoundSettings{SoundSource::builtIn, QString(), std::nullopt, 100, true};
        s.alarms[1].fadeSeconds = 0;
        writeSettings(s);
        return make();
    }
    qint64 timed(const std::function<void()>& step) {
        QElapsedTimer timer;
        timer.start();
        step();
        return timer.elapsed();
    }
    void ring(int number) {
        model->fireAlarm(number, model->settings().alarms[std::size_t(number - 1)], model->now(), model->now());
    }
    // Waits, with the event loop running, until an output has samples to
    // hand out: the file's own or the tone's.
    bool sounding() {
        return waitUntil([&] { return hub->playing && hub->playing->feed()->bufferedFrames() > 0; }, 5000);
    }
    // The loudest of the next samples the playing output hands out.
    int loudest(qint64 frames = kRate / 4) {
        if (!hub->playing) return -1;
        const std::vector<qint16> got = hub->playing->pull(frames, std::chrono::seconds(5));
        int most = 0;
        for (const qint16 v : got) most = std::max(most, std::abs(int(v)));
        return most;
    }
    // Every sample the playing output hands out next is the file's own level.
    bool playsTheFile() {
        if (!hub->playing) return false;
        const std::vector<qint16> got = hub->playing->pull(kRate / 4, std::chrono::seconds(5));
        return got.size() == std::size_t(kRate / 4) &&
               std::all_of(got.begin(), got.end(), [](qint16 v) { return v == kFileLevel; });
    }
    const AlertItem& alert(int i) const { return model->alerts().at(std::size_t(i)); }
};

bool writeLevelFile(const QString& path) {
    test::SoundRecipe recipe;
    recipe.sampleRate = kRate;
    recipe.seconds = 20;
    recipe.sample = [](int64_t, int) { return kFileLevel; };
    return test::writeSound(path, recipe);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file a case names: "wecker.wav" sounds at kFileLevel, "kaputt.mp3" is
// random bytes, "leer.wav" a WAVE header without a single sample.
bool writeFixture(const char* name, const QString& path) {
    const QLatin1String which(name);
    if (which == QLatin1String("wecker.wav")) return writeLevelFile(path);
    if (which == QLatin1String("kaputt.mp3")) {
        std::mt19937 random(42);
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        for (char& b : bytes) b = char(random() & 0xFF);
        return writeBytes(path, bytes);
    }
    return writeBytes(path, QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0"
                                       "\x02\0\x10\0data\0\0\0\0",
                                       44));
}

}  // namespace

// The alarm rings and the test plays while the file still opens; the file's
// sound follows once it has opened, or the tone with the reason on the alert
// and under the editor.
TEST(SlowSoundFile, ARingOrATestNeverWaitsForTheFile) {
    const struct {
        const char* what;
        const char* name;
        int holdMs;
        std::optional<QString> warning;  // none: the file itself sounds
    } cases[] = {
        {"a sound whose open hangs", "wecker.wav", kHoldMs, std::nullopt},
        {"random bytes whose open hangs", "kaputt.mp3", kHoldMs, unreadable("Unbekanntes oder beschädigtes Audioformat")},
        {"random bytes", "kaputt.mp3", 0, unreadable("Unbekanntes oder beschädigtes Audioformat")},
        {"a sound file without audio", "leer.wav", 0, unreadable("Die Datei enthält keine Audiodaten")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlowFileHarness h;
        const QString path = h.file(c.name);
        ASSERT_TRUE(writeFixture(c.name, path));
        AppModel& m = h.makeWith(path);

        // The alarm.
        g_holdNextReadMs = c.holdMs;
        EXPECT_LT(h.timed([&] { h.ring(1); }), kQuickMs) << "ms to ring";
        ASSERT_EQ(m.alerts().size(), 1u);
        EXPECT_EQ(m.audio().alarmOwner(), h.alert(0).id) << "it rings while the file opens";
        ASSERT_TRUE(h.sounding());
        if (c.warning) {
            EXPECT_TRUE(m.audio().isPlayingFallback(AudioChannel::alarm));
            EXPECT_GT(h.loudest(), 15000) << "the tone rings";
            EXPECT_TRUE(waitUntil([&] { return h.alert(0).subtitle.contains(*c.warning); }, 1000))
                << h.alert(0).subtitle.toStdString();
            EXPECT_EQ(h.alert(0).subtitle.count(*c.warning), 1);
        } else {
            EXPECT_FALSE(m.audio().isPlayingFallback(AudioChannel::alarm));
            EXPECT_TRUE(h.playsTheFile());
            EXPECT_FALSE(h.alert(0).subtitle.contains(QLatin1Char('\n'))) << h.alert(0).subtitle.toStdString();
        }
        EXPECT_EQ(m.audio().alarmOwner(), h.alert(0).id);
        m.dismissAlert(h.alert(0).id);

        // "Testen" in the sound editor.
        g_holdNextReadMs = c.holdMs;
        EXPECT_LT(h.timed([&] { m.previewSound(kSlot); }), kQuickMs) << "ms to start the test";
        EXPECT_EQ(m.audio().previewOwner(), kSlot.id());
        ASSERT_TRUE(h.sounding());
        if (c.warning) {
            EXPECT_GT(h.loudest(), 15000) << "the tone plays";
            EXPECT_TRUE(waitUntil([&] { return m.previewProblem(kSlot).has_value(); }, 1000));
            EXPECT_EQ(m.previewProblem(kSlot), c.warning);
        } else {
            EXPECT_TRUE(h.playsTheFile());
            EXPECT_EQ(m.previewProblem(kSlot), std::nullopt);
        }
        EXPECT_LT(h.timed([&] { m.previewSound(kSlot); }), kQuickMs) << "ms to stop the test";
        EXPECT_FALSE(m.audio().previewOwner());
    }
}

// Stopped while its file still opens: the stop returns at once, and the open
// that ends later is dropped: nothing sounds, no warning, no line.
TEST(SlowSoundFile, ASoundStoppedWhileItsFileOpensNeverSounds) {
    const struct {
        const char* what;
        const char* name;
        std::function<void(SlowFileHarness&)> stop;
    } cases[] = {
        {"its alert is dismissed", "wecker.wav",
         [](SlowFileHarness& h) { h.model->dismissAlert(h.alert(0).id); }},
        {"an unreadable file's alert is dismissed", "kaputt.mp3",
         [](SlowFileHarness& h) { h.model->dismissAlert(h.alert(0).id); }},
        {"another alarm takes the ring", "wecker.wav", [](SlowFileHarness& h) { h.ring(2); }},
        {"the test is stopped", "wecker.wav", [](SlowFileHarness& h) { h.model->previewSound(kSlot); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlowFileHarness h;
        const QString path = h.file(c.name);
        ASSERT_TRUE(writeFixture(c.name, path));
        AppModel& m = h.makeWith(path);
        const bool test = QLatin1String(c.what).contains(QLatin1String("test"));

        g_holdNextReadMs = kHoldMs;
        EXPECT_LT(h.timed([&] { test ? m.previewSound(kSlot) : h.ring(1); }), kQuickMs);
        waitUntil([] { return false; }, 200);  // the open is under way, and held
        EXPECT_LT(h.timed([&] { c.stop(h); }), kQuickMs) << "ms to stop during the hanging open";
        const int started = h.hub->started;
        QPointer<FakeSoundOutput> after = h.hub->playing;

        waitUntil([] { return false; }, kHoldMs + 600);  // the open has long ended
        EXPECT_EQ(h.hub->started, started) << "nothing started after the stop";
        EXPECT_EQ(h.hub->playing, after);
        EXPECT_FALSE(m.audio().lastWarning()) << m.audio().lastWarning()->toStdString();
        EXPECT_EQ(m.previewProblem(kSlot), std::nullopt);
        EXPECT_FALSE(m.audio().previewOwner());
        if (after) {
            // The newer alarm's tone rings on, its alert without a line.
            ASSERT_EQ(m.alerts().size(), 2u);
            EXPECT_EQ(m.audio().alarmOwner(), h.alert(1).id);
            EXPECT_GT(h.loudest(), 15000);
            EXPECT_FALSE(h.alert(0).subtitle.contains(QLatin1Char('\n'))) << h.alert(0).subtitle.toStdString();
            EXPECT_FALSE(h.alert(1).subtitle.contains(QLatin1Char('\n'))) << h.alert(1).subtitle.toStdString();
        } else {
            EXPECT_FALSE(m.audio().alarmOwner());
            EXPECT_TRUE(m.alerts().empty());
        }
    }
}
