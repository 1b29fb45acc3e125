// The real output: our own stream on a PulseAudio server this test starts for
// itself, with a null sink as its only device. Skipped when no server can
// start (no pulseaudio installed, or a sandbox that forbids it).
#include <gtest/gtest.h>

#include "GeneratedSound.h"
#include "HeldReads.h"
#include "NullSinkServer.h"
#include "SinkMonitor.h"
#include "TestWait.h"
#include "platform/system/AudioStream.h"
#include "platform/system/SoundFeed.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "services/AudioService.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>

using namespace corvane;

namespace {

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::NullSinkServer::instance().running()) GTEST_SKIP() << "pulseaudio cannot start here";
        ASSERT_TRUE(test::waitUntil([] { return PulseAudio::shared().isConnected(); }, 10000));
        ASSERT_TRUE(dir.isValid());
    }
    static SoundFeed* feedOf(const AudioService& service) {
        auto* player = dynamic_cast<StreamingSoundPlayer*>(service.currentPlayer(AudioChannel::alarm));
        return player ? player->feed() : nullptr;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SoundOutputTest, SoundsPlayOutOnTheDeviceAndEndOnce) {
    const struct {
        const char* what;
        SoundSource source;
        const char* file;
        double seconds;  // what must be heard before the end
    } cases[] = {{"own file", SoundSource::customFile, CORVANE_TEST_DATA "/services/fixtures/sound/tone.ogg", 0.3},
                 {"built-in tone, three times", SoundSource::builtIn, nullptr, 4.8}};
    AudioService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ownerChanges = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&service, &AudioService::alarmOwnerChanged, [&] { ++ownerChanges; });
        SoundSettings sound;
        sound.source = c.source;
        if (c.file) sound.customFilePath = QString::fromUtf8(c.file);
        sound.loop = false;
        service.play(AudioChannel::alarm, sound, QStringLiteral("alert-1"));
        ASSERT_FALSE(service.lastWarning().has_value()) << service.lastWarning()->toStdString();
        SoundFeed* feed = feedOf(service);
        ASSERT_NE(feed, nullptr);
        const AudioStream::Format format = feed->format();
        EXPECT_EQ(format.channels, 2);
        qint64 heard = 0;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                if (SoundFeed* f = feedOf(service)) heard = f->framesHandedOut();
                return !service.alarmOwner().has_value();
            },
            20000));
        EXPECT_GE(double(heard) / format.sampleRate, c.seconds - 0.01);
        EXPECT_EQ(ownerChanges, 2) << "set at the start, cleared once at the end";
        EXPECT_FALSE(service.lastWarning().has_value());
        QObject::disconnect(counting);
    }
}

TEST_F(SoundOutputTest, ALongFileReachesTheDeviceAtOnceAndStopsWithoutAnEnd) {
    const QString path = dir.filePath(QStringLiteral("lang.wav"));
    test::SoundRecipe recipe;
    recipe.seconds = 30 * 60;
    ASSERT_TRUE(test::writeSound(path, recipe));
    SoundSettings s;
    s.source = SoundSource::customFile;
    s.customFilePath = path;
    s.loop = true;

    AudioService service;
    service.play(AudioChannel::alarm, s, QStringLiteral("alert-1"), 3.0);
    ASSERT_FALSE(service.lastWarning().has_value()) << service.lastWarning()->toStdString();
    SoundFeed* feed = feedOf(service);
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return feed->framesHandedOut() > 0; }, 10000)) << "nothing reached the sink";
    ASSERT_TRUE(test::waitUntil([&] { return feed->framesHandedOut() > feed->format().sampleRate / 2; }, 10000));
    EXPECT_LE(feed->bufferedFrames(), feed->capacityFrames());

    service.stop(AudioChannel::alarm);
    EXPECT_FALSE(service.alarmOwner().has_value());
    EXPECT_EQ(service.currentPlayer(AudioChannel::alarm), nullptr);
    // No late end or fault arrives for the stopped sound.
    QSignalSpy warnings(&service, &AudioService::lastWarningChanged);
    QSignalSpy owners(&service, &AudioService::alarmOwnerChanged);
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_EQ(owners.count(), 0);
}

// The stream opens and closes on the server's thread, after play() and stop()
// have returned; players and their feeds are gone by then. Starts that
// replace each other, stops before the device opened and a service deleted
// while its sink opens must leave a working output behind.
TEST_F(SoundOutputTest, QuickStartsAndStopsLeaveAWorkingOutput) {
    SoundSettings tone;
    tone.source = SoundSource::builtIn;
    tone.loop = true;
    {
        AudioService service;
        for (int i = 0; i < 20; ++i) {
            service.play(AudioChannel::alarm, tone, QStringLiteral("alert-%1").arg(i));
            if (i % 3 == 0) service.stop(AudioChannel::alarm);
        }
        AudioService(std::make_unique<StreamingSoundPlayerFactory>(), nullptr)
            .play(AudioChannel::preview, tone, QStringLiteral("vorschau"));
    }

    AudioService service;
    service.play(AudioChannel::alarm, tone, QStringLiteral("alert-1"));
    SoundFeed* feed = feedOf(service);
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return feed->framesHandedOut() > feed->format().sampleRate / 4; }, 10000));
    EXPECT_EQ(service.alarmOwner(), QStringLiteral("alert-1"));
    EXPECT_FALSE(service.playFailure(AudioChannel::alarm).has_value());
    EXPECT_TRUE(test::waitUntil([] { return PulseAudio::shared().openPlaybacks() == 1; }, 10000))
        << "the replaced streams are closed";
    service.stop(AudioChannel::alarm);
    EXPECT_TRUE(test::waitUntil([] { return PulseAudio::shared().openPlaybacks() == 0; }, 10000));
}

// A ringing file whose read hangs for one and a half seconds: what was
// decoded ahead carries the sound over it, so the sink plays on without a
// gap, and the sound goes on after it.
TEST_F(SoundOutputTest, OneReadHeldForASecondAndAHalfIsNotHeard) {
    const QString path = dir.filePath(QStringLiteral("wecker.wav"));
    test::SoundRecipe hum;
    hum.sampleRate = 48000;
    hum.channels = 2;
    hum.seconds = 60;
    hum.sample = [](int64_t frame, int) { return int16_t(std::lround(12000.0 * std::sin(double(frame) * 0.05))); };
    ASSERT_TRUE(test::writeSound(path, hum));
    test::SinkMonitor ear;
    ear.attach(test::NullSinkServer::instance().address());
    ASSERT_TRUE(test::waitUntil([&] { return ear.recording(); }, 10000));

    SoundSettings s;
    s.source = SoundSource::customFile;
    s.customFilePath = path;
    s.loop = true;
    s.volume = 100;
    AudioService service;
    test::HeldReads reads;
    const auto start = std::chrono::steady_clock::now();
    service.play(AudioChannel::alarm, s, QStringLiteral("alert-1"));
    ASSERT_TRUE(test::waitUntil([&] { return ear.loudSince(start); }, 5000)) << "the alarm is heard";
    test::waitUntil([] { return false; }, 1000);  // it rings a while

    ear.watchGaps();
    reads.holdNext(1500);
    EXPECT_TRUE(test::waitUntil([&] { return reads.heldOver(); }, 5000)) << "a read was held";
    test::waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(ear.loudSince(std::chrono::steady_clock::now() - std::chrono::milliseconds(200)))
        << "it rings on after the held read";
    EXPECT_LE(ear.longestGapMs(), 100.0) << "ms of silence at the sink";
    EXPECT_EQ(service.alarmOwner(), QStringLiteral("alert-1"));
    service.stop(AudioChannel::alarm);
}
