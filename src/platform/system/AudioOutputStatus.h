#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// One stream that an application plays into the sound server.
struct SinkInputInfo {
    qint64 pid = -1;  // application.process.id, -1 when the stream names none
    bool corked = false;

    bool operator==(const SinkInputInfo&) const = default;
};

// Whether what the program plays would be heard, and if not, why.
enum class OutputState {
    audible,       // or not known yet
    muted,         // muted or below 1 % volume
    noServer,      // no sound server answers
    noDevice,      // the server has no output device, or plays ours into none
    notAnswering,  // the server is there but has stopped answering
};

// Nothing played reaches a listener at all; muted is only turned down.
inline bool isOutputUnavailable(OutputState state) {
    return state == OutputState::noServer || state == OutputState::noDevice || state == OutputState::notAnswering;
}

// What the program asks of the sound server. Answers come from a cache the
// server keeps up to date, so asking never waits.
class AudioOutputStatus {
public:
    virtual ~AudioOutputStatus() = default;
    // Nothing played now would be heard: the default output is muted or
    // below 1 % volume, or there is no output at all.
    bool isOutputSilent() const { return outputState() != OutputState::audible; }
    virtual OutputState outputState() const = 0;
    // The streams now playing or paused; nullopt while no server answers.
    virtual std::optional<std::vector<SinkInputInfo>> sinkInputs() const = 0;
    // Calls `changed`, on any thread, each time outputState() changes, until
    // unwatch() of the returned number has returned. 0: nothing is watched.
    virtual int watch(std::function<void()> changed) {
        (void)changed;
        return 0;
    }
    virtual void unwatch(int watcher) { (void)watcher; }
    // Sound is wanted though nothing may be playing (an alert waits for the
    // output to ring): a missing server is then looked for often.
    virtual void setSoundAwaited(bool awaited) { (void)awaited; }
};

// Muted, or the loudest channel below 1 % of the normal volume.
bool outputIsSilent(bool muted, std::uint32_t maxVolume);

// The sink a sound server makes up when it has no device of its own, the
// "Dummy Output": whatever plays there is heard nowhere.
inline constexpr std::string_view kStandInSink = "auto_null";

}  // namespace corvane
