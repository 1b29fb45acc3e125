#include <gtest/gtest.h>

#include "platform/system/PulseAudio.h"

#include <pulse/volume.h>

#include <signal.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "PulseServer.h"
#include "TestWait.h"

using namespace corvane;
using corvane::test::PulseServer;
using corvane::test::waitUntil;

TEST(OutputSilence, MutedOrBelowOnePercentOfNormal) {
    EXPECT_TRUE(outputIsSilent(true, PA_VOLUME_NORM));
    EXPECT_TRUE(outputIsSilent(false, 0));
    EXPECT_TRUE(outputIsSilent(false, PA_VOLUME_NORM / 200));  // 0.5 %
    EXPECT_FALSE(outputIsSilent(false, PA_VOLUME_NORM / 100 + 1));
    EXPECT_FALSE(outputIsSilent(false, PA_VOLUME_NORM));
    EXPECT_FALSE(outputIsSilent(false, PA_VOLUME_NORM * 3 / 2));  // amplified
}

// Whatever server the machine has (none in CI), making and asking the
// connection returns at once.
TEST(PulseAudio, AnswersWithoutWaiting) {
    QElapsedTimer timer;
    timer.start();
    {
        PulseAudio pulse;
        for (int i = 0; i < 1000; ++i) {
            const OutputState state = pulse.outputState();
            const auto inputs = pulse.sinkInputs();
            if (!pulse.isConnected()) {
                EXPECT_NE(state, OutputState::muted);
                EXPECT_FALSE(inputs.has_value());
            }
        }
    }
    EXPECT_LT(timer.elapsed(), 2000);
}

// Nothing played would be heard without a server: that is silence, not an
// unknown to be passed over.
TEST(PulseAudio, NoServerIsSilent) {
    PulseServer nobody;  // never started: nobody listens on its socket
    PulseAudio pulse(nobody.address());
    ASSERT_TRUE(waitUntil([&] { return pulse.outputState() == OutputState::noServer; }));
    EXPECT_TRUE(pulse.isOutputSilent());
    EXPECT_FALSE(pulse.sinkInputs().has_value());
}

TEST(PulseAudio, FollowsTheServerAndItsOutputDevice) {
    PulseServer server;
    PulseAudio pulse(server.address());
    ASSERT_TRUE(waitUntil([&] { return pulse.outputState() == OutputState::noServer; }));
    // A server that starts later is found without being asked, and so is
    // what happens to its one output device.
    if (!server.start(false)) GTEST_SKIP() << "no PulseAudio server can run here";
    const auto wait = [&](OutputState expected) {
        return waitUntil([&] { return pulse.outputState() == expected; }, 10000);
    };
    EXPECT_TRUE(wait(OutputState::noDevice)) << "a server without a sink";
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=out"}));
    EXPECT_TRUE(wait(OutputState::audible));
    EXPECT_FALSE(pulse.isOutputSilent());
    ASSERT_TRUE(server.pactl({"set-sink-mute", "out", "1"}));
    EXPECT_TRUE(wait(OutputState::muted));
    ASSERT_TRUE(server.pactl({"set-sink-mute", "out", "0"}));
    EXPECT_TRUE(wait(OutputState::audible));
    // The stand-in a server makes up when it has no device plays to nobody.
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=auto_null"}));
    ASSERT_TRUE(server.pactl({"set-default-sink", "auto_null"}));
    EXPECT_TRUE(wait(OutputState::noDevice));
    ASSERT_TRUE(server.pactl({"set-default-sink", "out"}));
    EXPECT_TRUE(wait(OutputState::audible));
    server.stop();
    EXPECT_TRUE(wait(OutputState::noServer));
}

namespace {

// Plays `frames` of a loud square wave, then ends; counts what it was told.
struct TestSource final : corvane::PlaybackSource {
    explicit TestSource(std::size_t frames) : left(frames * 4) {}
    std::size_t pull(char* data, std::size_t bytes, bool* ended) override {
        const std::size_t n = std::min(bytes, left);
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            const qint16 sample = (i / 200) % 2 ? 12000 : -12000;
            std::memcpy(data + i, &sample, 2);
        }
        left -= n;
        *ended = left == 0;
        return n;
    }
    std::size_t left;
};

struct Reports {
    std::mutex mutex;
    std::vector<corvane::PlaybackEnd> ends;
    std::vector<corvane::PlaybackEnd> all() {
        std::lock_guard lock(mutex);
        return ends;
    }
};

corvane::PlaybackRequest requestFor(std::size_t frames, Reports& reports, int sampleRate = 48000) {
    corvane::PlaybackRequest request;
    request.sampleRate = sampleRate;
    request.source = std::make_shared<TestSource>(frames);
    request.ended = [&reports](corvane::PlaybackEnd end) {
        std::lock_guard lock(reports.mutex);
        reports.ends.push_back(end);
    };
    return request;
}

}  // namespace

// Streams that wait for the server and cannot be made once it answers (here:
// a rate no server plays) end there, each once, and the others still open.
TEST(PulseAudio, StreamsTheServerCannotTakeAtItsFirstAnswerEndOnceEach) {
    PulseServer server;
    if (!server.start(true)) GTEST_SKIP() << "no PulseAudio server can run here";
    ::kill(pid_t(server.pid()), SIGSTOP);  // it accepts, and answers nothing yet
    Reports reports;
    {
        PulseAudio pulse(server.address());
        pulse.startPlayback(requestFor(48000, reports, 100'000'000));
        pulse.startPlayback(requestFor(4800, reports));
        pulse.startPlayback(requestFor(48000, reports, 100'000'000));
        waitUntil([] { return false; }, 500);
        ::kill(pid_t(server.pid()), SIGCONT);
        EXPECT_TRUE(waitUntil([&] { return reports.all().size() == 3; }, 10000));
        const std::vector<PlaybackEnd> ends = reports.all();
        EXPECT_EQ(std::count(ends.begin(), ends.end(), PlaybackEnd::refused), 2);
        EXPECT_EQ(std::count(ends.begin(), ends.end(), PlaybackEnd::playedOut), 1);
        EXPECT_EQ(pulse.openPlaybacks(), 1) << "the one that played out stays open until it is stopped";
    }
}

// A sound whose end the server never confirms (its sink is suspended, so
// what was written is never played) ends all the same when libpulse stops
// waiting for the answer, and says why; it is never left open for good.
TEST(PulseAudio, ASoundWhoseEndIsNeverConfirmedStillEnds) {
    PulseServer server;
    if (!server.start(true)) GTEST_SKIP() << "no PulseAudio server can run here";
    ASSERT_TRUE(server.pactl({"suspend-sink", "corvane_test", "1"}));
    PulseAudio pulse(server.address());
    ASSERT_TRUE(waitUntil([&] { return pulse.isConnected(); }, 10000));
    Reports reports;
    pulse.startPlayback(requestFor(480, reports));  // 10 ms: written at once, then drained
    // libpulse waits 30 s for an answer.
    EXPECT_TRUE(waitUntil([&] { return !reports.all().empty(); }, 40000)) << "the end was never told";
    EXPECT_EQ(reports.all(), std::vector<PlaybackEnd>{PlaybackEnd::timedOut});
    EXPECT_EQ(pulse.outputState(), OutputState::audible) << "the server itself answers";
}
