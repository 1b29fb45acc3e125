#include <gtest/gtest.h>

#include "platform/system/PulseAudio.h"

#include <pulse/volume.h>

#include <QElapsedTimer>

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
