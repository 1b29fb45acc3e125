#pragma once

#include "platform/system/AudioOutputStatus.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/timeval.h>

#include <map>
#include <mutex>
#include <string>

namespace corvane {

// What the sound server says of the output: whether a server answers, its
// default sink with its mute, volume and format, and the streams playing.
// Kept up to date on the loop's thread from the server's change events; read
// from any thread without waiting, which is where the alarms page reads it.
class PulseStateCache {
public:
    struct Format {
        int sampleRate = 48000;
        int channels = 2;
    };

    // --- read from any thread ---------------------------------------------------

    OutputState state() const;
    std::optional<std::vector<SinkInputInfo>> sinkInputs() const;
    // The server answered and its default sink is known.
    bool knowsServer() const;
    // The default sink's rate, at most two channels; 48 kHz stereo until
    // the server has said.
    Format format() const;
    // Calls `changed`, on the loop's thread, each time state() changes.
    int watch(std::function<void()> changed);
    void unwatch(int watcher);

    // --- the loop's thread ----------------------------------------------------

    // Called each time a question goes to the server, so its answer is
    // waited for with check().
    void setAsking(std::function<void()> asking) { asking_ = std::move(asking); }
    // The server answered: subscribes to its changes and asks for its state.
    void connected(pa_context* context);
    // There is no server; nothing is asked of the last one any more.
    void serverMissing();
    // How the program's own streams fare: whether one has gone without a
    // word from the server for too long, and whether one plays into a sink
    // that is no device.
    void setStreams(bool oneStalled, bool oneOnStandIn);
    // A question to the server has gone unanswered for two seconds by `now`.
    // Called while waiting() by the owner's watch over the server.
    void check(pa_usec_t now);
    bool waiting() const { return asked_ > 0; }

    static constexpr pa_usec_t kAnswerWithin = 2 * PA_USEC_PER_SEC;

private:
    struct Cache {
        bool serverMissed = false;  // an attempt failed, or the server went away
        bool connected = false;
        bool sinkKnown = false;  // the default sink has been asked for since connecting
        bool haveSink = false;
        bool muted = false;
        std::uint32_t maxVolume = 0x10000U;
        bool unanswered = false;
        bool stalled = false;
        bool onStandIn = false;
        Format format;
        std::optional<std::vector<SinkInputInfo>> inputs;
    };
    OutputState stateOf(const Cache& c) const;

    template <typename Change>
    void update(Change&& change);
    void ask(pa_operation* operation);
    void answered(bool last);
    void noSink();
    void queryServer();
    void querySink();
    void querySinkInputs();
    static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata);
    static void onSubscribed(pa_context*, int, void* userdata);
    static void onServerInfo(pa_context*, const pa_server_info* info, void* userdata);
    static void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata);
    static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata);

    mutable std::mutex mutex_;
    Cache cache_;

    std::mutex watchersMutex_;
    std::map<int, std::function<void()>> watchers_;
    int nextWatcher_ = 1;
    OutputState reported_ = OutputState::audible;

    // The loop's own.
    std::function<void()> asking_;
    pa_context* context_ = nullptr;
    int asked_ = 0;                // questions under way
    pa_usec_t lastAnswer_ = 0;     // or when the oldest under way was asked
    std::string defaultSink_;
    std::vector<SinkInputInfo> collecting_;  // a list the server is still sending
};

}  // namespace corvane
